"use strict";
// Staff accounts, room rates, stations per menu category and the audit.
// One row of the menu: its fields and a save button.
function itemRow(category, item) {
  const code = el("input", { maxlength: "20", value: item ? item.id : "", "aria-label": t("code_short") });
  if (item) code.disabled = true;
  const name = el("input", { maxlength: "100", value: item ? item.name : "", "aria-label": t("item") });
  const price = el("input", { inputmode: "decimal", maxlength: "13", value: item ? item.price : "", "aria-label": t("price") });
  const available = el("input", { type: "checkbox", "aria-label": t("available") });
  available.checked = item ? item.available : true;
  const save = () => act("POST", item ? "/api/menu/items/" + encodeURIComponent(item.id) : "/api/menu/items", {
    id: code.value, category: category.id, name: name.value, price: price.value, available: available.checked });
  return el("tr", {}, el("td", {}, code), el("td", {}, name), el("td", {}, price),
    el("td", {}, el("label", {}, available, " ", t("available"))),
    el("td", {}, el("button", { onclick: save }, item ? t("save") : t("create"))));
}

async function refresh() {
  const [accounts, board, stations, audit, menu] = await Promise.all([
    api("GET", "/api/accounts"), api("GET", "/api/board"), api("GET", "/api/stations"), api("GET", "/api/audit"),
    api("GET", "/api/menu")]);
  document.getElementById("menu").replaceChildren(...menu.map((category) => {
    const name = el("input", { maxlength: "50", value: category.name, "aria-label": t("category") });
    const order = el("input", { type: "number", min: "0", max: "9999", value: category.order, "aria-label": "#" });
    return el("div", {},
      el("h3", {}, name, " ", order, " ", el("button", { onclick: () => act("POST", "/api/menu/categories/" + category.id,
        { name: name.value, order: order.value }) }, t("save"))),
      el("table", {}, ...category.items.map((item) => itemRow(category, item)), itemRow(category, null)));
  }));
  document.getElementById("accounts").replaceChildren(...accounts.map((a) => el("tr", {},
    el("td", {}, a.name), el("td", {}, a.role), el("td", {}, a.failed_attempts),
    el("td", {}, el("button", { onclick: async () => {
      const answer = await act("POST", "/api/accounts/" + a.id + "/reset");
      if (answer) document.getElementById("one-time").textContent = a.name + ": " + answer.password;
    } }, t("reset"))))));
  document.getElementById("rates").replaceChildren(...board.rooms.map((room) => {
    const input = el("input", { type: "text", inputmode: "decimal", maxlength: "13", value: room.hourly_rate });
    return el("tr", {}, el("td", {}, room.name), el("td", {}, input),
      el("td", {}, el("button", { onclick: () => act("POST", "/api/rooms/" + room.id + "/rate", { rate: input.value }) }, t("save"))));
  }));
  document.getElementById("stations").replaceChildren(...stations.map((c) => {
    const select = el("select", {}, el("option", { value: "kitchen" }, t("kitchen")), el("option", { value: "bar" }, t("bar")));
    select.value = c.station;
    select.addEventListener("change", () => act("POST", "/api/stations/" + c.id, { station: select.value }));
    return el("tr", {}, el("td", {}, c.category), el("td", {}, select));
  }));
  document.getElementById("audit").replaceChildren(
    el("tr", {}, el("th", {}, t("when")), el("th", {}, t("who")), el("th", {}, t("what")), el("th", {}, "")),
    ...audit.map((row) => el("tr", {}, el("td", {}, row.at), el("td", {}, row.account),
      el("td", {}, row.action, " ", row.subject), el("td", {}, row.detail))));
}

translate();
requireSession(["admin"]).then((session) => {
  if (session) refreshNow = live(refresh);
});
document.getElementById("new-category").addEventListener("submit", async (event) => {
  event.preventDefault();
  await act("POST", "/api/menu/categories", { name: document.getElementById("category-name").value, order: 0 });
});
document.getElementById("new-account").addEventListener("submit", async (event) => {
  event.preventDefault();
  const name = document.getElementById("account-name").value;
  const answer = await act("POST", "/api/accounts", { name, role: document.getElementById("account-role").value });
  if (answer) document.getElementById("one-time").textContent = t("one_time") + " " + answer.name + ": " + answer.password;
});
