#!/usr/bin/python3
"""The desk's pages in headless chromium, one step at a time, for a test that
drives the real console at the same time (desk_console_test.cpp).

    desk_page_driver.py BASE_URL

Reads one command a line on stdin, a JSON array [name, arguments...], and
answers each with one JSON line on stdout: {"ok": true, "value": ...} or
{"ok": false, "error": "..."}. Every wait is on what the page shows.
"""
import json
import sys
import time
import traceback

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait

BASE = sys.argv[1]


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--lang=en-US", "--window-size=1280,900", "--no-proxy-server"):
        options.add_argument(argument)
    options.add_experimental_option("prefs", {"intl.accept_languages": "en-US"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


browser = start_browser()


def wait(condition, seconds=10):
    return WebDriverWait(browser, seconds, poll_frequency=0.05).until(condition)


def shown(css, seconds=10):
    return wait(EC.visibility_of_element_located((By.CSS_SELECTOR, css)), seconds)


def open_live(path):
    """Opens a page and waits until it shows a version of the live data."""
    browser.get(BASE + path)
    wait(lambda b: b.find_element(By.TAG_NAME, "body").get_attribute("data-version"))


def login(name, password, new_password):
    browser.get(BASE + "/index.html")
    shown("#name").send_keys(name)
    browser.find_element(By.ID, "password").send_keys(password)
    browser.find_element(By.CSS_SELECTOR, "#login button").click()
    shown("#change")
    browser.find_element(By.ID, "old").send_keys(password)
    browser.find_element(By.ID, "new").send_keys(new_password)
    browser.find_element(By.CSS_SELECTOR, "#change button").click()
    wait(EC.url_contains("/board.html"))


def check_in(room, guest, minutes):
    """Checks the room in from the board; the code the board then shows."""
    open_live("/board.html")
    shown(f'.room[data-room="{room}"] button.checkin').click()
    shown("#guest").send_keys(guest)
    field = browser.find_element(By.ID, "minutes")
    field.clear()
    field.send_keys(str(minutes))
    browser.find_element(By.ID, "checkin-ok").click()
    return shown(f'.room[data-room="{room}"] .code').text


def kitchen():
    open_live("/orders.html?station=kitchen")


def await_order(co, seconds):
    """Waits for the order on the open page; the seconds it took."""
    began = time.monotonic()
    shown(f'.order[data-co="{co}"]', seconds)
    return time.monotonic() - began


def order_text(co):
    return browser.find_element(By.CSS_SELECTOR, f'.order[data-co="{co}"]').text


def serve(co):
    browser.find_element(By.CSS_SELECTOR, f'.order[data-co="{co}"] button[data-to="served"]').click()
    wait(EC.invisibility_of_element_located((By.CSS_SELECTOR, f'.order[data-co="{co}"]')))


def end(room):
    """Ends the room's booking from the board; the total of the bill it shows."""
    open_live("/board.html")
    shown(f'.room[data-room="{room}"] button.end').click()
    wait(EC.alert_is_present()).accept()
    wait(EC.url_contains("/bill.html"))
    wait(lambda b: b.find_element(By.TAG_NAME, "body").get_attribute("data-version"))
    return {"total": browser.find_element(By.ID, "total").text,
            "lines": [row.text for row in browser.find_elements(By.CSS_SELECTOR, "#receipt tr.line")],
            "warnings": [w.text for w in browser.find_elements(By.CSS_SELECTOR, ".missed-end")]}


COMMANDS = {"login": login, "check_in": check_in, "kitchen": kitchen, "await_order": await_order,
            "order_text": order_text, "serve": serve, "end": end}


def main():
    print(json.dumps({"ok": True, "value": "ready"}), flush=True)
    try:
        for line in sys.stdin:
            command = json.loads(line)
            if command[0] == "quit":
                break
            try:
                answer = {"ok": True, "value": COMMANDS[command[0]](*command[1:])}
            except Exception as error:  # the test reads what went wrong
                answer = {"ok": False, "error": f"{command[0]}: {type(error).__name__} {error}\n"
                                                + traceback.format_exc(limit=3)}
            print(json.dumps(answer), flush=True)
    finally:
        browser.quit()


if __name__ == "__main__":
    main()
