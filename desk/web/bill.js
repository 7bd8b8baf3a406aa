"use strict";
// A booking's bill as a printable receipt (?booking=ID).
const booking = new URLSearchParams(location.search).get("booking");

async function show() {
  const bill = await api("GET", "/api/bookings/" + encodeURIComponent(booking) + "/bill");
  const rows = [
    el("tr", {}, el("td", {}, t("room_time"), " (", bill.minutes, " ", t("minutes"), " × ", bill.hourly_rate, ")"),
      el("td", { class: "num" }, ""), el("td", { class: "num" }, bill.room_amount)),
    ...bill.lines.map((line) => el("tr", { class: "line" }, el("td", {}, line.name),
      el("td", { class: "num" }, line.qty, " × ", line.price), el("td", { class: "num" }, line.amount))),
    el("tr", {}, el("th", {}, t("total")), el("th", {}), el("th", { class: "num", id: "total" }, bill.total)),
  ];
  document.getElementById("receipt").replaceChildren(
    el("h2", {}, bill.room, " · ", bill.bill),
    el("div", {}, t("guest"), ": ", bill.guest),
    el("div", { class: "muted" }, bill.started_at, " – ", bill.ended_at || ""),
    bill.player_reached === false ? el("p", { class: "error missed-end noprint", role: "alert" }, t("player_missed_end")) : null,
    el("table", {}, el("tr", {}, el("th", {}, t("item")), el("th", { class: "num" }, t("qty")),
      el("th", { class: "num" }, t("amount"))), ...rows));
  document.body.dataset.version = bill.bill + ":" + bill.total;
}

translate();
document.getElementById("print").addEventListener("click", () => window.print());
requireSession(["desk", "admin"]).then((session) => {
  if (session) show().catch((e) => { document.getElementById("error").textContent = errorText(e); });
});
