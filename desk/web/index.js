"use strict";
// Log-in, the first change of a one-time password, then the page of the role.
const HOME = { desk: "/board.html", admin: "/board.html", kitchen: "/orders.html" };

function enter(session) {
  csrf = session.csrf;
  sessionStorage.setItem("deskToken", csrf);
  if (session.account.must_change) {
    document.getElementById("login").classList.add("hidden");
    document.getElementById("change").classList.remove("hidden");
    return;
  }
  location.href = HOME[session.account.role] || "/board.html";
}

translate();
api("GET", "/api/session").then(enter).catch(() => {});

document.getElementById("login").addEventListener("submit", async (event) => {
  event.preventDefault();
  const error = document.getElementById("login-error");
  error.textContent = "";
  try {
    enter(await api("POST", "/api/login", {
      name: document.getElementById("name").value,
      password: document.getElementById("password").value,
    }));
  } catch (e) {
    error.textContent = errorText(e);
  }
});

document.getElementById("change").addEventListener("submit", async (event) => {
  event.preventDefault();
  const error = document.getElementById("change-error");
  error.textContent = "";
  try {
    await api("POST", "/api/password", {
      old: document.getElementById("old").value,
      new: document.getElementById("new").value,
    });
    enter(await api("GET", "/api/session"));
  } catch (e) {
    error.textContent = errorText(e);
  }
});
