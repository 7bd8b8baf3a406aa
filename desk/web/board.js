"use strict";
// The room board: every room live, check in, extend, end (then its bill);
// service calls and song requests below.
let target = null;

function roomCard(room) {
  const b = room.booking;
  const card = el("div", { class: "card room", dataset: { room: room.id, state: room.state } },
    el("h3", {}, room.name, " ", el("span", { class: "state " + room.state }, t(room.state))));
  const player = room.player_answers === null || room.player_answers === undefined ? "unknown"
    : room.player_answers ? "answers" : "silent";
  card.append(el("div", { class: "muted" }, t("player"), ": ", t(player)));
  if (b) {
    card.append(
      el("div", {}, t("guest"), ": ", el("b", { class: "guest" }, b.guest)),
      el("div", { class: "code", dataset: { code: b.code } }, b.code));
    if (b.foreign) {
      // Started by other software: what its booking record says.
      card.append(el("div", { class: "muted foreign" }, t("started_elsewhere"), ": ", t("recorded"), " ",
        b.recorded_at, " · ", b.minutes, " ", t("minutes")));
    } else {
      card.append(el("div", {}, t("used"), " ", clock(b.seconds_used), " · ", t("left"), " ", clock(b.seconds_left)));
    }
  }
  if (room.player_missed_end) {
    card.append(el("div", { class: "error missed-end", role: "alert" }, t("player_missed_end")));
  }
  if (room.open_orders || room.open_calls) {
    card.append(el("div", {}, t("open_orders"), ": ", room.open_orders, " · ", t("open_calls"), ": ", room.open_calls));
  }
  const actions = el("div", { class: "actions" });
  if (room.state === "free") {
    actions.append(el("button", { class: "primary checkin", onclick: () => openCheckIn(room) }, t("check_in")));
  }
  if (b && b.foreign) {
    actions.append(el("button", { class: "danger end", onclick: () => endBooking(room) }, t("end")));
  } else if (b && room.state !== "checking_in" && room.state !== "ending") {
    actions.append(
      el("button", { class: "extend", onclick: () => openExtend(room) }, t("extend")),
      el("button", { class: "danger end", onclick: () => endBooking(room) }, t("end")),
      el("a", { href: "/bill.html?booking=" + b.id }, t("bill")));
  }
  card.append(actions);
  return card;
}

function openCheckIn(room) {
  target = room;
  document.getElementById("checkin-room").textContent = room.name;
  document.getElementById("checkin-error").textContent = "";
  document.getElementById("guest").value = "";
  document.getElementById("checkin").showModal();
}

function openExtend(room) {
  target = room;
  document.getElementById("extend-room").textContent = room.name;
  document.getElementById("extend-error").textContent = "";
  document.getElementById("extend").showModal();
}

async function endBooking(room) {
  if (!confirm(room.name + ": " + t("confirm_end"))) return;
  try {
    const bill = await api("POST", room.booking.foreign ? "/api/rooms/" + room.id + "/end"
      : "/api/bookings/" + room.booking.id + "/end");
    location.href = "/bill.html?booking=" + bill.booking;
  } catch (e) {
    errorBox().textContent = errorText(e);
    refreshNow();
  }
}

async function refresh() {
  const [board, calls, requests] = await Promise.all([
    api("GET", "/api/board"), api("GET", "/api/calls"), api("GET", "/api/requests")]);
  document.getElementById("rooms").replaceChildren(...board.rooms.map(roomCard));
  document.getElementById("calls").replaceChildren(...(calls.length ? calls.map((call) =>
    el("div", { class: "card call", dataset: { call: call.id } },
      el("h3", {}, call.room), el("div", { class: "muted" }, call.called_at),
      el("button", { class: "primary", onclick: () => act("POST", "/api/calls/" + call.id + "/answer") }, t("answered"))))
    : [el("p", { class: "muted" }, t("no_calls"))]));
  document.getElementById("requests").replaceChildren(...(requests.length ? requests.map((r) =>
    el("div", { class: "card request", dataset: { request: r.id } },
      el("h3", {}, r.room, " · ", r.name),
      ...r.songs.map((s) => el("div", {}, s.title, " — ", s.artist)),
      r.message ? el("div", {}, r.message) : null,
      el("div", { class: "muted" }, r.received_at, " ", r.phone, " ", r.email),
      el("button", { onclick: () => act("POST", "/api/requests/" + r.id + "/done") }, t("done"))))
    : [el("p", { class: "muted" }, t("no_requests"))]));
}

translate();
requireSession(["desk", "admin"]).then((session) => {
  if (!session) return;
  refreshNow = live(refresh);
  // Time left moves on without any change in the data.
  setInterval(() => refreshNow(), 30000);
});

document.getElementById("checkin-cancel").addEventListener("click", () => document.getElementById("checkin").close());
document.getElementById("extend-cancel").addEventListener("click", () => document.getElementById("extend").close());
document.getElementById("checkin-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  try {
    await api("POST", "/api/rooms/" + target.id + "/checkin", {
      guest: document.getElementById("guest").value,
      minutes: document.getElementById("minutes").value,
    });
    document.getElementById("checkin").close();
    refreshNow();
  } catch (e) {
    document.getElementById("checkin-error").textContent = errorText(e);
  }
});
document.getElementById("extend-form").addEventListener("submit", async (event) => {
  event.preventDefault();
  try {
    await api("POST", "/api/bookings/" + target.booking.id + "/extend", {
      minutes: document.getElementById("extend-minutes").value,
    });
    document.getElementById("extend").close();
    refreshNow();
  } catch (e) {
    document.getElementById("extend-error").textContent = errorText(e);
  }
});
