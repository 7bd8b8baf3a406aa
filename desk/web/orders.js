"use strict";
// The orders of one station (?station=kitchen or bar, none for all) and the
// service calls, live; one tap moves an order on.
const station = new URLSearchParams(location.search).get("station") || "";
const NEXT = { new: ["preparing", "served", "cancelled"], preparing: ["served", "cancelled"] };
let known = null;  // order numbers and call ids already seen, for the chime

function orderCard(order) {
  const card = el("div", { class: "card order" + (order.late ? " late" : ""), dataset: { co: order.co, state: order.state } },
    el("h3", {}, order.room, " · ", order.co),
    el("div", { class: "age" }, order.ordered_at, " (", Math.floor(order.age_seconds / 60), " min) · ", t(order.state)));
  const list = el("table", {});
  for (const line of order.lines) {
    list.append(el("tr", {}, el("td", { class: "num" }, line.qty, "×"), el("td", {}, line.name,
      line.note ? el("div", { class: "muted" }, line.note) : null)));
  }
  card.append(list);
  if (order.note) card.append(el("div", { class: "muted" }, order.note));
  const actions = el("div", { class: "actions" });
  for (const to of NEXT[order.state] || []) {
    actions.append(el("button", { class: to === "cancelled" ? "danger" : "primary", dataset: { to },
      onclick: () => move(order, to) }, t("to_" + to)));
  }
  card.append(actions);
  return card;
}

function move(order, to) {
  return act("POST", "/api/orders/" + encodeURIComponent(order.co) + "/state", { from: order.state, to });
}

async function refresh() {
  const [orders, calls] = await Promise.all([
    api("GET", "/api/orders" + (station ? "?station=" + station : "")), api("GET", "/api/calls")]);
  const seen = new Set([...orders.orders.map((o) => "o" + o.co), ...calls.map((c) => "c" + c.id)]);
  if (known && [...seen].some((key) => !known.has(key))) chime();
  known = seen;
  document.getElementById("orders").replaceChildren(...(orders.orders.length ? orders.orders.map(orderCard)
    : [el("p", { class: "muted" }, t("no_orders"))]));
  document.getElementById("calls").replaceChildren(...(calls.length ? calls.map((call) =>
    el("div", { class: "card call", dataset: { call: call.id } },
      el("h3", {}, call.room), el("div", { class: "muted" }, call.called_at),
      el("button", { class: "primary", onclick: () => answer(call) }, t("answered"))))
    : [el("p", { class: "muted" }, t("no_calls"))]));
}

function answer(call) {
  return act("POST", "/api/calls/" + call.id + "/answer");
}

translate();
if (station) document.querySelector("h1").textContent = t("orders") + " · " + t(station);
requireSession(["desk", "kitchen", "admin"]).then((session) => {
  if (!session) return;
  refreshNow = live(refresh);
  // Ages and the red mark move on without any change in the data.
  setInterval(() => refreshNow(), 30000);
});
