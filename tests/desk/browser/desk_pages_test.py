#!/usr/bin/python3
"""The desk's pages in a real browser (headless chromium through selenium),
against the real lyrabox-desk and the test suite's private MariaDB.

    desk_pages_test.py DESK_BINARY WEB_ROOT SETTING_INI DESK_ACCOUNT_ENV DB_SOCKET

The consoles' side (an order stored, a service call) is written with the
console's own statements and procedures; every wait is on what the page shows.
"""
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import Select
from selenium.webdriver.support.ui import WebDriverWait

DESK, WEB_ROOT, SETTING_INI, ACCOUNT_ENV, SOCKET = sys.argv[1:6]
del sys.argv[1:6]


def ini_value(section, key):
    current = None
    with open(SETTING_INI, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                current = line.strip("[]")
            elif current == section and line.split("=", 1)[0] == key:
                return line.split("=", 1)[1].strip()
    raise KeyError(key)


SONGS = ini_value("PlayerKaraoke", "DatabaseLagu")
TRANSAKSI = ini_value("Transaksi", "DatabaseTransaksi")
HOST = ini_value("PlayerKaraoke", "ServerLaguHost")


def sql(database, statements):
    """Runs statements as the administrator; returns the rows as lists of texts."""
    out = subprocess.run(
        ["mariadb", "--no-defaults", f"--socket={SOCKET}", "--user=root", "--batch",
         "--skip-column-names", "--default-character-set=utf8mb4", database],
        input=statements, capture_output=True, text=True, check=True).stdout
    return [line.split("\t") for line in out.splitlines()]


def put_demo_back():
    sql(TRANSAKSI, """
        DELETE FROM desk_booking; DELETE FROM desk_session; DELETE FROM desk_account;
        DELETE FROM desk_audit; DELETE FROM desk_room_rate; DELETE FROM desk_station;
        DELETE FROM torder_room; DELETE FROM panggilan;
        UPDATE kamar SET orderid = 'BILL-0002', jual = 0, statuschekin = 0 WHERE idkamar = 2;""")
    sql("authentification", """
        DELETE FROM remote WHERE idroom = 2;
        INSERT INTO remote (kode, idroom, port, channel, ip_address)
            VALUES ('2222', 2, 5002, 'CH2', '127.0.0.1');""")
    sql(SONGS, """
        UPDATE room SET status = 0, players = 0, jam = NULL, durasi = 0, user = '' WHERE idroom = 2;
        DELETE FROM playlist WHERE namaroom = 'ROOM 02';""")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def job_shown(browser):
    """The library page's job as it shows it, read in one go (two reads could
    take the phase from one state and the rest from the next): its phase,
    whether it is a dry run, and the version the page last drew."""
    return browser.execute_script(
        "const p = document.getElementById('progress');"
        "return [p.dataset.phase, p.dataset.dryRun, document.body.dataset.version];")


def job_finished(dry_run, after_version):
    """A wait's condition: a job of that kind finished, drawn after after_version."""
    def finished(browser):
        phase, dry, version = job_shown(browser)
        return phase == "finished" and dry == ("1" if dry_run else "0") and version != after_version
    return finished


class DeskPagesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        put_demo_back()
        cls.folder = tempfile.TemporaryDirectory()
        with open(ACCOUNT_ENV, encoding="utf-8") as f:
            account = dict(re.findall(r"^(\w+)='(.*)'$", f.read(), re.M))
        with open(os.path.join(cls.folder.name, "account"), "w") as f:
            f.write(f"User={account['LYRABOX_DESK_DB_USER']}\n"
                    f"Password={account['LYRABOX_DESK_DB_PASSWORD']}\n")
        cls.port = free_port()
        # The song library: the desk places imported songs in library/ and
        # may import from incoming/ only.
        cls.library = os.path.join(cls.folder.name, "library")
        cls.incoming = os.path.join(cls.folder.name, "incoming")
        os.makedirs(cls.library)
        os.makedirs(cls.incoming)
        cls.settings = os.path.join(cls.folder.name, "desk.ini")
        with open(cls.settings, "w") as f:
            f.write(f"[Desk]\nListen=127.0.0.1:{cls.port}\nWebRoot={WEB_ROOT}\n"
                    f"StateDir={cls.folder.name}\nAccountFile={cls.folder.name}/account\n"
                    f"[PlayerKaraoke]\nServerLaguHost={HOST}\nDatabaseLagu={SONGS}\n"
                    f"[Transaksi]\nServerTransaksi={HOST}\nDatabaseTransaksi={TRANSAKSI}\n"
                    f"[Library]\nFolder={cls.library}\nImportRoots={cls.incoming}\n")
        env = dict(os.environ, LYRABOX_LOOPBACK_ONLY="1")
        cls.password = subprocess.run([DESK, "--settings", cls.settings, "create-admin", "boss"],
                                      capture_output=True, text=True, check=True, env=env).stdout.strip()
        cls.log = open(os.path.join(cls.folder.name, "desk.log"), "w+", encoding="utf-8")
        cls.desk = subprocess.Popen([DESK, "--settings", cls.settings], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=cls.log, env=env)
        cls.addClassCleanup(cls.stop_desk)
        deadline = time.monotonic() + 20
        while "serving" not in cls.desk_log():
            if cls.desk.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the desk did not start: " + cls.desk_log())
            time.sleep(0.05)
        cls.browser = cls.start_browser("en-US")
        cls.base = f"http://127.0.0.1:{cls.port}"

        cls.addClassCleanup(cls.browser.quit)

    @staticmethod
    def start_browser(language):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         f"--lang={language}", "--window-size=1280,900", "--no-proxy-server"):
            options.add_argument(argument)
        options.add_experimental_option("prefs", {"intl.accept_languages": language})
        return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)

    @classmethod
    def desk_log(cls):
        cls.log.seek(0)
        return cls.log.read()

    @classmethod
    def stop_desk(cls):
        cls.desk.terminate()
        cls.desk.wait(10)
        cls.log.close()
        put_demo_back()
        cls.folder.cleanup()

    def wait(self, condition, seconds=10):
        return WebDriverWait(self.browser, seconds).until(condition)

    def shown(self, css, seconds=10):
        return self.wait(EC.visibility_of_element_located((By.CSS_SELECTOR, css)), seconds)

    def text_in(self, css, text, seconds=10):
        self.wait(EC.text_to_be_present_in_element((By.CSS_SELECTOR, css), text), seconds)

    def log_in(self, password):
        self.browser.get(self.base + "/index.html")
        self.shown("#name").send_keys("boss")
        self.browser.find_element(By.ID, "password").send_keys(password)
        self.browser.find_element(By.CSS_SELECTOR, "#login button").click()

    def new_admin_on_the_board(self, name, language="en-US"):
        """A browser of its own, logged in as a new admin who chose a password:
        the browser and its wait and shown helpers."""
        browser = self.start_browser(language)
        self.addCleanup(browser.quit)
        wait = lambda condition: WebDriverWait(browser, 10).until(condition)
        shown = lambda css: wait(EC.visibility_of_element_located((By.CSS_SELECTOR, css)))
        password = subprocess.run([DESK, "--settings", self.settings, "create-admin", name],
                                  capture_output=True, text=True, check=True).stdout.strip()
        browser.get(self.base + "/index.html")
        shown("#name").send_keys(name)
        browser.find_element(By.ID, "password").send_keys(password)
        browser.find_element(By.CSS_SELECTOR, "#login button").click()
        shown("#change")
        browser.find_element(By.ID, "old").send_keys(password)
        browser.find_element(By.ID, "new").send_keys(f"the {name}'s own password")
        browser.find_element(By.CSS_SELECTOR, "#change button").click()
        wait(EC.url_contains("/board.html"))
        return browser, wait, shown

    def live(self):
        """Waits until the page shows a version of the live data."""
        self.wait(lambda b: b.find_element(By.TAG_NAME, "body").get_attribute("data-version"))

    def test_a_night_at_the_desk(self):
        # A wrong password is refused with a clear message.
        self.log_in("not the password")
        self.text_in("#login-error", "Wrong name or password.")

        # The one-time password opens the change of password, then the board.
        self.log_in(self.password)
        self.shown("#change")
        self.browser.find_element(By.ID, "old").send_keys(self.password)
        self.browser.find_element(By.ID, "new").send_keys("boss's own password")
        self.browser.find_element(By.CSS_SELECTOR, "#change button").click()
        self.wait(EC.url_contains("/board.html"))
        self.live()

        # Check ROOM 02 in; the page refuses a negative number of minutes with
        # the server's own words (the field's own limits taken off first).
        sql(TRANSAKSI, "INSERT INTO desk_room_rate (idroom, hourly_rate) VALUES (2, 60000);")
        self.shown('.room[data-room="2"] button.checkin').click()
        self.shown("#guest").send_keys("SARI")
        minutes = self.browser.find_element(By.ID, "minutes")
        self.browser.execute_script("arguments[0].removeAttribute('min')", minutes)
        minutes.clear()
        minutes.send_keys("-5")
        self.browser.find_element(By.ID, "checkin-ok").click()
        self.text_in("#checkin-error", "minutes: between 1 and 1440")
        self.assertEqual(sql(TRANSAKSI, "SELECT COUNT(*) FROM desk_booking;"), [["0"]])
        minutes.clear()
        minutes.send_keys("90")
        self.browser.find_element(By.ID, "checkin-ok").click()
        code = self.shown('.room[data-room="2"] .code').text
        self.assertRegex(code, r"^[1-9][0-9]{5}$")
        # The console's room lookup and booking record now enter ROOM 02.
        self.assertEqual(sql("authentification", f"CALL remote_room('{code}');")[0][0], "2")
        self.assertEqual(sql(SONGS, "CALL CekRoom_id(2);")[0][:2], ["1", "1"])

        # A change without the page's token is refused.
        status = self.browser.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('/api/bookings/1/end', {method: 'POST', headers: {'Content-Type': 'application/json'},
                                          body: '{}'}).then((r) => done(r.status));""")
        self.assertEqual(status, 403)

        # An order stored by the console shows on the kitchen's page within 2 s.
        self.browser.get(self.base + "/orders.html?station=kitchen")
        self.live()
        bill = sql(TRANSAKSI, "SELECT orderid FROM kamar WHERE idkamar = 2;")[0][0]
        sql(TRANSAKSI, f"""
            INSERT INTO torder_room (co, idroom, jamorder, catatan, status)
                VALUES ('RO9912310001', 2, NOW(), '', 1);
            INSERT INTO torderroom_rinci (co, idmenu, qty, idorder, catatan)
                VALUES ('RO9912310001', 'MK001', 2, '{bill}', 'pedas');""")
        stored = time.monotonic()
        self.shown('.order[data-co="RO9912310001"]', seconds=2)
        self.assertLess(time.monotonic() - stored, 2.0)
        self.browser.find_element(By.CSS_SELECTOR, '.order[data-co="RO9912310001"] button[data-to="served"]').click()
        self.wait(EC.invisibility_of_element_located((By.CSS_SELECTOR, '.order[data-co="RO9912310001"]')))
        self.assertEqual(sql(TRANSAKSI, "SELECT status FROM torder_room WHERE co = 'RO9912310001';"), [["3"]])

        # A service call shows until it is answered.
        sql(TRANSAKSI, "CALL Caller('ROOM 02', 1);")
        self.shown(".call button", seconds=2).click()
        self.wait(EC.invisibility_of_element_located((By.CSS_SELECTOR, ".call")))
        self.assertEqual(sql(TRANSAKSI, "SELECT selesai FROM panggilan;"), [["1"]])

        # End the booking: the bill's total is the room time and the lines.
        sql(SONGS, "INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES (1, 'ROOM 02', 'K1', 1);")
        self.browser.get(self.base + "/board.html")
        self.live()
        self.shown('.room[data-room="2"] button.end').click()
        self.wait(EC.alert_is_present()).accept()
        self.wait(EC.url_contains("/bill.html"))
        self.text_in("#total", "180000.00")  # 90 min at 60000 an hour + 2 x 45000
        amounts = [row.text for row in self.browser.find_elements(By.CSS_SELECTOR, "#receipt tr.line")]
        self.assertEqual(len(amounts), 1)
        self.assertIn("90000.00", amounts[0])
        self.assertEqual(sql(SONGS, "CALL CekRoom_id(2);")[0][:2], ["0", "0"])
        self.assertEqual(sql(SONGS, "SELECT COUNT(*) FROM playlist WHERE namaroom = 'ROOM 02';"), [["0"]])
        self.assertEqual(sql("authentification", f"CALL remote_room('{code}');"), [])


    def test_the_admin_makes_an_account_takes_an_item_off_the_menu_and_reads_the_audit(self):
        self.addCleanup(sql, TRANSAKSI, "UPDATE menu SET aktif = 1 WHERE idmenu = 'MK001';")
        browser, wait, shown = self.new_admin_on_the_board("owner")

        browser.get(self.base + "/admin.html")
        wait(lambda b: b.find_element(By.TAG_NAME, "body").get_attribute("data-version"))

        # A new member of the kitchen's staff, with a one-time password shown once.
        shown("#account-name").send_keys("ANI")
        Select(browser.find_element(By.ID, "account-role")).select_by_value("kitchen")
        browser.find_element(By.CSS_SELECTOR, "#new-account button").click()
        wait(EC.text_to_be_present_in_element((By.ID, "one-time"), "ANI: "))
        self.assertEqual(sql(TRANSAKSI, "SELECT role, must_change FROM desk_account WHERE name = 'ANI';"),
                         [["kitchen", "1"]])

        # An item made unavailable leaves the consoles' menu.
        row = wait(lambda b: b.execute_script("""
            const code = [...document.querySelectorAll('#menu input')].find((i) => i.value === 'MK001');
            return code ? code.closest('tr') : null;"""))
        available = row.find_element(By.CSS_SELECTOR, "input[type=checkbox]")
        self.assertTrue(available.is_selected())
        available.click()
        row.find_element(By.TAG_NAME, "button").click()
        wait(lambda b: sql(TRANSAKSI, "SELECT aktif FROM menu WHERE idmenu = 'MK001';") == [["0"]])

        # Both changes stand in the audit, with who made them.
        wait(EC.text_to_be_present_in_element((By.ID, "audit"), "ANI"))
        self.assertIn("owner", browser.find_element(By.ID, "audit").text)
        self.assertIn("MK001", browser.find_element(By.ID, "audit").text)

    def test_the_pages_speak_indonesian_to_an_indonesian_browser(self):
        browser = self.start_browser("id-ID")
        self.addCleanup(browser.quit)
        browser.get(self.base + "/index.html")
        WebDriverWait(browser, 10).until(
            EC.text_to_be_present_in_element((By.CSS_SELECTOR, "#login button"), "Masuk"))
        browser.find_element(By.ID, "name").send_keys("nobody")
        browser.find_element(By.ID, "password").send_keys("nothing")
        browser.find_element(By.CSS_SELECTOR, "#login button").click()
        WebDriverWait(browser, 10).until(
            EC.text_to_be_present_in_element((By.ID, "login-error"), "Nama atau kata sandi salah."))

    def test_every_text_of_every_page_has_its_indonesian_words(self):
        # What the pages show comes from one table with an Indonesian and an
        # English half: every caption a page carries and every text its script
        # asks for by name must be in both, or a page falls back to English or
        # to the bare name.
        used = set()
        for name in sorted(os.listdir(WEB_ROOT)):
            with open(os.path.join(WEB_ROOT, name), encoding="utf-8") as f:
                text = f.read()
            if name.endswith(".html"):
                used |= set(re.findall(r'data-tp?="([a-z0-9_]+)"', text))
            elif name.endswith(".js"):
                used |= set(re.findall(r'\bt\("([a-z0-9_]+)"\)', text))
        self.assertGreater(len(used), 50)
        browser, wait, shown = self.new_admin_on_the_board("pustakawan", "id-ID")
        browser.get(self.base + "/library.html")
        wait(lambda b: b.execute_script("return document.documentElement.lang") == "id")
        tables = browser.execute_script(
            "return { id: Object.keys(TEXTS.id), en: Object.keys(TEXTS.en) };")
        self.assertEqual(sorted(used - set(tables["id"])), [])
        self.assertEqual(sorted(set(tables["en"]) ^ set(tables["id"])), [])
        # The library page as an Indonesian admin reads it.
        heading = browser.execute_script("return TEXTS.id.library;")
        self.assertNotEqual(heading, browser.execute_script("return TEXTS.en.library;"))
        wait(EC.text_to_be_present_in_element((By.TAG_NAME, "h1"), heading))
        self.assertEqual(browser.find_element(By.ID, "dry-run").text,
                         browser.execute_script("return TEXTS.id[arguments[0]];",
                                                browser.find_element(By.ID, "dry-run")
                                                .get_attribute("data-t")))

    def test_the_room_started_elsewhere_is_ended_from_the_board_and_a_silent_player_shown(self):
        # ROOM 02 as other software checks a guest in; its room player is away.
        sql(SONGS, """UPDATE room SET status = 1, players = 1, user = 'WALK IN',
                          jam = '2026-01-02 20:00:00', durasi = 60 WHERE idroom = 2;""")
        sql(TRANSAKSI, "UPDATE kamar SET jual = 1, statuschekin = 1 WHERE idkamar = 2;")
        sql("authentification", f"UPDATE remote SET port = {free_port()} WHERE idroom = 2;")
        self.addCleanup(put_demo_back)
        browser, wait, shown = self.new_admin_on_the_board("manager")

        # What the booking record says, and an end like any other booking's.
        wait(EC.text_to_be_present_in_element((By.CSS_SELECTOR, '.room[data-room="2"] .foreign'),
                                              "Started outside this desk"))
        self.assertIn("60", browser.find_element(By.CSS_SELECTOR, '.room[data-room="2"] .foreign').text)
        self.assertEqual(browser.find_element(By.CSS_SELECTOR, '.room[data-room="2"] .guest').text, "WALK IN")
        shown('.room[data-room="2"] button.end').click()
        wait(EC.alert_is_present()).accept()
        wait(EC.url_contains("/bill.html"))
        wait(EC.text_to_be_present_in_element((By.CSS_SELECTOR, ".missed-end"),
                                              "The room player did not hear the end"))
        self.assertIn("WALK IN", browser.find_element(By.ID, "receipt").text)
        self.assertEqual(sql(SONGS, "CALL CekRoom_id(2);")[0][:2], ["0", "0"])
        self.assertEqual(sql("authentification", "CALL remote_room('2222');"), [])

        # The board keeps the warning on the free room.
        browser.get(self.base + "/board.html")
        shown('.room[data-room="2"] button.checkin')
        self.assertIn("stop the music in the room",
                      shown('.room[data-room="2"] .missed-end').text)

    def test_the_admin_imports_songs_after_a_dry_run_and_the_consoles_find_them(self):
        first_new = int(sql(SONGS, "SELECT COALESCE(MAX(idlagu), 0) + 1 FROM lagu;")[0][0])
        self.addCleanup(sql, SONGS, f"""
            DELETE FROM library_import_file; DELETE FROM library_import;
            DELETE FROM playlist WHERE idlagu >= {first_new};
            DELETE FROM lagu WHERE idlagu >= {first_new};""")
        # A supplier's folder: a song, a broken file and a song the catalogue has.
        title, artist = sql(SONGS, """SELECT judul, artis FROM lagu
            WHERE judul REGEXP '^[A-Za-z ]+$' AND artis REGEXP '^[A-Za-z ]+$' ORDER BY idlagu LIMIT 1;""")[0]
        batch = os.path.join(self.incoming, "supplier", "batch 1")
        os.makedirs(batch)
        for name in ("Zeta Band - Morning Light.mp3", f"{artist.lower()} - {title.lower()}.mp3"):
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
                            "sine=frequency=440:duration=1", os.path.join(batch, name)], check=True)
        with open(os.path.join(batch, "Broken Band - Broken Song.mp3"), "wb") as f:
            f.write(b"x" * 3000)
        browser, wait, shown = self.new_admin_on_the_board("librarian")

        # The chooser starts at the import roots and goes down to the batch.
        browser.get(self.base + "/library.html")
        shown(f'#folders button[data-path="{self.incoming}"]').click()
        shown(f'#folders button[data-path="{self.incoming}/supplier"]').click()
        shown(f'#folders button[data-path="{batch}"]').click()
        wait(EC.text_to_be_present_in_element((By.ID, "folder-path"), batch))
        browser.find_element(By.ID, "folder-add").click()
        shown(f'#sources tr.source[data-folder="{batch}"]')
        Select(browser.find_element(By.ID, "group")).select_by_visible_text("WESTERN")
        browser.find_element(By.ID, "hits").click()
        self.assertFalse(browser.find_element(By.ID, "import").is_enabled())

        # The dry run's table: what is added, what cannot be read and why, the duplicate.
        # (The desk may show an earlier job of another test as finished.)
        before = job_shown(browser)[2]
        browser.find_element(By.ID, "dry-run").click()
        wait(job_finished(True, before))
        rows = {row.get_attribute("data-state"): row.text
                for row in browser.find_elements(By.CSS_SELECTOR, "#plan tr.line")}
        self.assertEqual(sorted(rows), ["duplicate", "pending", "unreadable"])
        self.assertIn("Morning Light", rows["pending"])
        self.assertIn("Zeta Band", rows["pending"])
        self.assertIn("0:01", rows["pending"])
        self.assertIn("Broken Song.mp3", rows["unreadable"])
        self.assertIn("same as song", rows["duplicate"])
        self.assertIn("To add: 1", browser.find_element(By.ID, "summary").text)
        self.assertEqual(sql(SONGS, f"SELECT COUNT(*) FROM lagu WHERE idlagu >= {first_new};"), [["0"]])

        # The import writes the one song, its file laid out by its id.
        before = job_shown(browser)[2]
        browser.find_element(By.ID, "import").click()
        wait(job_finished(False, before))
        self.assertIn("Import finished", browser.find_element(By.ID, "progress").text)
        added = sql(SONGS, f"""SELECT idlagu, judul, artis, idgolongan, hits
                               FROM lagu WHERE idlagu >= {first_new};""")
        self.assertEqual([row[1:] for row in added], [["Morning Light", "Zeta Band", "2", "1"]])
        idlagu = added[0][0]
        self.assertTrue(os.path.isfile(os.path.join(self.library, f"{idlagu}.mp3")))
        self.assertTrue(os.path.isfile(os.path.join(batch, "Zeta Band - Morning Light.mp3")))
        # The console's search finds it at once.
        found = sql(SONGS, "CALL CariJudulArtis(1, 2, 0, 0, 'Morning%Light', '', 0, 15);")
        self.assertIn(idlagu, [cell for row in found for cell in row])
        # Nothing left to resume, and the import stands in the audit.
        self.assertEqual(sql(SONGS, "SELECT state FROM library_import;"), [["done"]])
        self.assertIn("librarian", sql(TRANSAKSI, "SELECT account FROM desk_audit WHERE action = 'library_import';")[0])

        # The admin renames the song on the page: the consoles' next search finds the new title.
        sql(SONGS, f"INSERT INTO playlist (idplaylist, namaroom, ukey, idlagu) VALUES (1, 'ROOM 02', 'K9', {idlagu});")
        shown("#song-words").send_keys("zeta morning")
        browser.find_element(By.CSS_SELECTOR, "#song-search button").click()
        row = shown(f'#songs tr.song[data-song="{idlagu}"]')
        title = row.find_element(By.CSS_SELECTOR, "input.title")
        title.clear()
        title.send_keys("Evening Light")
        row.find_element(By.CSS_SELECTOR, "input.hd").click()
        row.find_element(By.CSS_SELECTOR, "button.save").click()
        wait(EC.text_to_be_present_in_element((By.ID, "song-note"), "Saved: Evening Light"))
        self.assertEqual(sql(SONGS, f"SELECT judul, hd FROM lagu WHERE idlagu = {idlagu};"), [["Evening Light", "1"]])
        self.assertIn(idlagu, [c for r in sql(SONGS, "CALL CariJudulArtis(1, 2, 0, 0, 'Evening%Light', '', 0, 15);") for c in r])

        # Removing it says that its file and its playlist entry go, and they do.
        browser.find_element(By.ID, "song-words").clear()
        browser.find_element(By.ID, "song-words").send_keys(idlagu)
        browser.find_element(By.CSS_SELECTOR, "#song-search button").click()
        shown(f'#songs tr.song[data-song="{idlagu}"] button.remove').click()
        alert = wait(EC.alert_is_present())
        self.assertIn("deleted from the library folder", alert.text)
        self.assertIn("(1 entries now)", alert.text)
        alert.accept()
        wait(EC.text_to_be_present_in_element((By.ID, "song-note"), "1 playlist entries and 1 files"))
        self.assertEqual(sql(SONGS, f"SELECT COUNT(*) FROM lagu WHERE idlagu = {idlagu};"), [["0"]])
        self.assertEqual(sql(SONGS, f"SELECT COUNT(*) FROM playlist WHERE idlagu = {idlagu};"), [["0"]])
        self.assertFalse(os.path.exists(os.path.join(self.library, f"{idlagu}.mp3")))

        # The reports: no song has a file now, and a stray file has no song.
        with open(os.path.join(self.library, "notes.txt"), "w") as f:
            f.write("left by hand")
        songs = sql(SONGS, "SELECT COUNT(*) FROM lagu;")[0][0]
        browser.find_element(By.ID, "report").click()
        wait(EC.text_to_be_present_in_element((By.CSS_SELECTOR, "#without-file h3"), f"({songs})"))
        self.assertIn("notes.txt", browser.find_element(By.ID, "files-without-song").text)

    def test_an_import_cut_off_is_resumed_from_the_page(self):
        # What a desk stopped part-way leaves: an import's record with a file still to add.
        first_new = int(sql(SONGS, "SELECT COALESCE(MAX(idlagu), 0) + 1 FROM lagu;")[0][0])
        self.addCleanup(sql, SONGS, f"""
            DELETE FROM library_import_file; DELETE FROM library_import;
            DELETE FROM lagu WHERE idlagu >= {first_new};""")
        batch = os.path.join(self.incoming, "cut off")
        os.makedirs(batch)
        source = os.path.join(batch, "Yudi - Hujan Sore.mp3")
        with open(source, "wb") as f:
            f.write(b"m" * 4000)
        sql(SONGS, f"""
            INSERT INTO library_import (id, sources, idgolongan, tanggalmasuk, started_by)
                VALUES (41, 'Artist - Title\t{batch}', 1, '2026-12-01', 'someone');
            INSERT INTO library_import_file (import_id, seq, source, companion, judul, artis, durasi, state)
                VALUES (41, 1, '{source}', '', 'Hujan Sore', 'Yudi', 75, 'pending');""")
        browser, wait, shown = self.new_admin_on_the_board("resumer")
        browser.get(self.base + "/library.html")
        row = shown('#unfinished tr.unfinished[data-import="41"]')
        self.assertIn("0 / 1", row.text)
        self.assertIn("someone", row.text)
        before = job_shown(browser)[2]
        row.find_element(By.CSS_SELECTOR, "button.resume").click()
        wait(job_finished(False, before))
        wait(EC.invisibility_of_element_located((By.CSS_SELECTOR, '#unfinished tr.unfinished[data-import="41"]')))
        self.assertEqual(sql(SONGS, f"SELECT judul, artis FROM lagu WHERE idlagu >= {first_new};"),
                         [["Hujan Sore", "Yudi"]])


if __name__ == "__main__":
    unittest.main(verbosity=2)
