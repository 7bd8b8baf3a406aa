// The desk's pages share this file: the texts in Indonesian and English, the
// JSON API (docs/desk-api.md) with the session's page token, and the live
// polling of /api/version. A page marks the version it shows on <body
// data-version="...">.
"use strict";

const TEXTS = {
  id: {
    title: "Meja Lyrabox", login: "Masuk", logout: "Keluar", name: "Nama", password: "Kata sandi",
    old_password: "Kata sandi lama", new_password: "Kata sandi baru (min. 10 karakter)",
    change_password: "Ganti kata sandi", must_change: "Silakan pilih kata sandi Anda sendiri.",
    board: "Papan kamar", orders: "Pesanan", admin: "Admin", kitchen: "Dapur", bar: "Bar", all: "Semua",
    free: "Kosong", checked_in: "Check-in", ending_soon: "Hampir habis", overdue: "Lewat waktu",
    in_use: "Dipakai", checking_in: "Sedang check-in", ending: "Sedang diakhiri",
    guest: "Nama tamu", minutes: "Menit", check_in: "Check-in", extend: "Tambah waktu", end: "Akhiri",
    bill: "Tagihan", code: "Kode check-in", left: "Sisa", used: "Terpakai", player: "Pemutar",
    answers: "menjawab", silent: "tidak menjawab", unknown: "belum dicek", open_orders: "Pesanan terbuka",
    open_calls: "Panggilan", confirm_end: "Akhiri booking kamar ini?", cancel: "Batal", save: "Simpan",
    new: "Baru", preparing: "Disiapkan", served: "Disajikan", cancelled: "Dibatalkan",
    to_preparing: "Siapkan", to_served: "Sajikan", to_cancelled: "Batalkan",
    calls: "Panggilan layanan", answered: "Sudah dilayani", requests: "Permintaan lagu", done: "Selesai",
    no_orders: "Tidak ada pesanan.", no_calls: "Tidak ada panggilan.", no_requests: "Tidak ada permintaan.",
    sound_hint: "Ketuk halaman sekali agar bunyi pemberitahuan aktif.",
    room: "Kamar", item: "Menu", qty: "Jml", price: "Harga", amount: "Jumlah", total: "Total",
    room_time: "Waktu kamar", rate: "Tarif per jam", print: "Cetak", accounts: "Akun staf",
    role: "Peran", create: "Buat", reset: "Atur ulang sandi", one_time: "Kata sandi sekali pakai",
    stations: "Stasiun per kategori", rates: "Tarif kamar", audit: "Catatan perubahan",
    when: "Waktu", who: "Siapa", what: "Apa", menu: "Menu", category: "Kategori", available: "Tersedia",
    code_short: "Kode",
    recorded: "Tercatat", started_elsewhere: "Dimulai di luar meja ini",
    player_missed_end: "Pemutar kamar tidak menerima akhir booking: hentikan musik di kamar.",
    library: "Perpustakaan lagu", import_songs: "Impor lagu", library_folder: "Folder perpustakaan",
    choose_folder: "Pilih folder", folder_up: "Naik satu folder", folder_add: "Tambahkan folder ini",
    folders_to_import: "Folder yang diimpor", import_roots: "Folder yang boleh diimpor",
    folder: "Folder", pattern: "Pola nama file", regex: "Ekspresi reguler", tags_only: "Hanya tag file",
    remove: "Hapus", group: "Golongan", hits: "Hits", new_songs: "Baru", hd: "HD",
    date_added: "Tanggal masuk", with_duplicates: "Tambahkan juga yang mungkin ganda",
    dry_run: "Coba dulu (tanpa menulis)", import: "Impor", stop: "Hentikan", resume: "Lanjutkan",
    unfinished_imports: "Impor yang belum selesai", none_unfinished: "Tidak ada impor yang belum selesai.",
    state_pending: "Ditambahkan", state_duplicate: "Mungkin ganda", state_unreadable: "Tidak terbaca",
    state_bad: "Isian salah", state_written: "Ditulis", state_placed: "Selesai",
    file: "File", song_title: "Judul", artist: "Artis", length: "Durasi", why: "Alasan",
    duplicate_of: "sama dengan lagu", added: "Ditambahkan",
    dry_running: "Coba dulu berjalan:", importing: "Impor berjalan:", reading: "membaca file",
    dry_finished: "Coba dulu selesai: periksa tabel, lalu Impor.", import_finished: "Impor selesai",
    import_stopped: "Impor dihentikan; bisa dilanjutkan di bawah.", import_failed: "Impor gagal:",
    catalogue: "Katalog lagu", search_songs: "Judul, artis atau nomor lagu", search: "Cari",
    song_groups: "Golongan lagu", plays: "Diputar", saved: "Tersimpan",
    confirm_remove: "Hapus lagu %1? Filenya dihapus dari folder perpustakaan dan lagu ini dikeluarkan dari daftar putar setiap kamar (%2 entri sekarang).",
    removed: "Lagu %1 dihapus: %2 entri daftar putar dan %3 file.",
    confirm_remove_group: "Hapus golongan %1?",
    reports: "Laporan", show_reports: "Tampilkan laporan", most_played: "Paling sering diputar",
    never_played: "Belum pernah diputar", without_file: "Lagu tanpa file di folder perpustakaan",
    files_without_song: "File tanpa lagu di katalog",
    e_library_off: "Perpustakaan lagu belum diatur: ",
    e_song_unknown: "Lagu ini sudah tidak ada.", e_group_unknown: "Golongan ini sudah tidak ada.",
    e_group_in_use: "Golongan masih berisi lagu; pindahkan dulu: ",
    e_import_running: "Impor atau coba dulu sedang berjalan; tunggu atau hentikan.",
    e_login_failed: "Nama atau kata sandi salah.",
    e_login_slowed: "Terlalu banyak kata sandi salah; coba lagi nanti.",
    e_cross_site: "Permintaan ditolak (bukan dari halaman ini). Muat ulang halaman.",
    e_field_invalid: "Isian tidak benar: ", e_room_busy: "Kamar sudah check-in.",
    e_room_changing: "Meja lain sedang mengubah kamar ini; coba lagi.",
    e_booking_ended: "Booking ini sudah diakhiri oleh: ", e_order_changed: "Pesanan sudah berubah.",
    e_database: "Database tidak menjawab.", e_login_required: "Silakan masuk.",
    e_forbidden: "Akun Anda tidak boleh melakukan ini.", e_password_wrong: "Kata sandi lama salah.",
    e_password_length: "Kata sandi 10 sampai 200 karakter.", e_name_taken: "Nama sudah dipakai.",
    e_item_taken: "Kode menu sudah dipakai.",
  },
  en: {
    title: "Lyrabox desk", login: "Log in", logout: "Log out", name: "Name", password: "Password",
    old_password: "Old password", new_password: "New password (10 characters or more)",
    change_password: "Change password", must_change: "Please choose your own password.",
    board: "Room board", orders: "Orders", admin: "Admin", kitchen: "Kitchen", bar: "Bar", all: "All",
    free: "Free", checked_in: "Checked in", ending_soon: "Ending soon", overdue: "Overdue",
    in_use: "In use", checking_in: "Checking in", ending: "Ending",
    guest: "Guest name", minutes: "Minutes", check_in: "Check in", extend: "Extend", end: "End",
    bill: "Bill", code: "Check-in code", left: "Left", used: "Used", player: "Player",
    answers: "answers", silent: "does not answer", unknown: "not checked yet", open_orders: "Open orders",
    open_calls: "Calls", confirm_end: "End this room's booking?", cancel: "Cancel", save: "Save",
    new: "New", preparing: "In preparation", served: "Served", cancelled: "Cancelled",
    to_preparing: "Prepare", to_served: "Served", to_cancelled: "Cancel order",
    calls: "Service calls", answered: "Answered", requests: "Song requests", done: "Done",
    no_orders: "No orders.", no_calls: "No calls.", no_requests: "No requests.",
    sound_hint: "Tap the page once to turn the alert sound on.",
    room: "Room", item: "Item", qty: "Qty", price: "Price", amount: "Amount", total: "Total",
    room_time: "Room time", rate: "Hourly rate", print: "Print", accounts: "Staff accounts",
    role: "Role", create: "Create", reset: "Reset password", one_time: "One-time password",
    stations: "Station per category", rates: "Room rates", audit: "Audit",
    when: "When", who: "Who", what: "What", menu: "Menu", category: "Category", available: "Available",
    code_short: "Code",
    recorded: "Recorded", started_elsewhere: "Started outside this desk",
    player_missed_end: "The room player did not hear the end: stop the music in the room.",
    library: "Song library", import_songs: "Import songs", library_folder: "Library folder",
    choose_folder: "Choose a folder", folder_up: "Up one folder", folder_add: "Add this folder",
    folders_to_import: "Folders to import", import_roots: "Folders songs may be imported from",
    folder: "Folder", pattern: "File name pattern", regex: "Regular expression", tags_only: "File tags only",
    remove: "Remove", group: "Song group", hits: "Hits", new_songs: "New", hd: "HD",
    date_added: "Date added", with_duplicates: "Add likely duplicates too",
    dry_run: "Dry run (writes nothing)", import: "Import", stop: "Stop", resume: "Resume",
    unfinished_imports: "Unfinished imports", none_unfinished: "No unfinished imports.",
    state_pending: "To add", state_duplicate: "Likely duplicate", state_unreadable: "Unreadable",
    state_bad: "Bad input", state_written: "Written", state_placed: "Done",
    file: "File", song_title: "Title", artist: "Artist", length: "Length", why: "Why",
    duplicate_of: "same as song", added: "Added",
    dry_running: "Dry run:", importing: "Importing:", reading: "reading files",
    dry_finished: "Dry run finished: check the table, then Import.", import_finished: "Import finished",
    import_stopped: "Import stopped; it can be resumed below.", import_failed: "The import failed:",
    catalogue: "Song catalogue", search_songs: "Title, artist or song number", search: "Search",
    song_groups: "Song groups", plays: "Plays", saved: "Saved",
    confirm_remove: "Remove the song %1? Its file is deleted from the library folder and it is taken out of every room's playlist (%2 entries now).",
    removed: "Song %1 removed: %2 playlist entries and %3 files.",
    confirm_remove_group: "Remove the song group %1?",
    reports: "Reports", show_reports: "Show reports", most_played: "Most played",
    never_played: "Never played", without_file: "Songs without a file in the library folder",
    files_without_song: "Files in the library folder without a song",
    e_library_off: "The song library is not set up: ",
    e_song_unknown: "This song is no longer there.", e_group_unknown: "This song group is no longer there.",
    e_group_in_use: "The group still has songs; move them first: ",
    e_import_running: "An import or dry run is running; wait for it or stop it.",
    e_login_failed: "Wrong name or password.",
    e_login_slowed: "Too many wrong passwords; try again later.",
    e_cross_site: "Request refused (not from this page). Reload the page.",
    e_field_invalid: "Please check: ", e_room_busy: "The room is checked in already.",
    e_room_changing: "Another desk is changing this room; try again.",
    e_booking_ended: "This booking was ended already by: ", e_order_changed: "The order changed meanwhile.",
    e_database: "The database does not answer.", e_login_required: "Please log in.",
    e_forbidden: "Your account may not do this.", e_password_wrong: "The old password is wrong.",
    e_password_length: "A password has 10 to 200 characters.", e_name_taken: "That name is taken.",
    e_item_taken: "That item code is taken.",
  },
};

const LANG = (navigator.languages || [navigator.language || "en"])
  .map((l) => String(l).slice(0, 2).toLowerCase()).find((l) => TEXTS[l]) || "en";
document.documentElement.lang = LANG;

function t(key) { return TEXTS[LANG][key] || TEXTS.en[key] || key; }

// Fills every element carrying data-t with its text.
function translate(root) {
  (root || document).querySelectorAll("[data-t]").forEach((el) => { el.textContent = t(el.dataset.t); });
  (root || document).querySelectorAll("[data-tp]").forEach((el) => { el.placeholder = t(el.dataset.tp); });
  document.title = t("title");
}

// A refusal as the page shows it: our own words for the codes we know, the
// server's sentence behind them.
function errorText(error) {
  const own = TEXTS[LANG]["e_" + error.code];
  if (!own) return error.message || String(error);
  if (["field_invalid", "booking_ended", "library_off", "group_in_use"].includes(error.code)) return own + error.message;
  return own;
}

class ApiError extends Error {
  constructor(status, code, message) { super(message); this.status = status; this.code = code; }
}

let csrf = sessionStorage.getItem("deskToken") || "";

async function api(method, path, body) {
  const options = { method, headers: {}, credentials: "same-origin" };
  if (method !== "GET") {
    options.headers["Content-Type"] = "application/json";
    options.headers["X-Desk-Token"] = csrf;
    options.body = JSON.stringify(body || {});
  }
  const response = await fetch(path, options);
  let data = {};
  try { data = await response.json(); } catch (e) { data = {}; }
  if (!response.ok) {
    if (response.status === 401 && !location.pathname.endsWith("/index.html") && location.pathname !== "/") {
      location.href = "/index.html";
    }
    throw new ApiError(response.status, data.error || "http", data.message || response.statusText);
  }
  return data;
}

// The page's line for what went wrong.
const errorBox = () => document.getElementById("error");
// Redraws a page's live data at once; a live page sets it to what live() gives.
let refreshNow = () => {};

// A change the staff asked for: its answer, or null once the refusal is shown
// on the page's error line (cleared by the next change that goes through). The
// page's live data is redrawn after either.
async function act(method, path, body) {
  try {
    const answer = await api(method, path, body);
    errorBox().textContent = "";
    return answer;
  } catch (e) {
    errorBox().textContent = errorText(e);
    return null;
  } finally {
    refreshNow();
  }
}

// The current session or a move to the log-in page.
async function requireSession(roles) {
  try {
    const session = await api("GET", "/api/session");
    csrf = session.csrf;
    sessionStorage.setItem("deskToken", csrf);
    if (session.account.must_change || (roles && !roles.includes(session.account.role))) {
      location.href = "/index.html";
      return null;
    }
    const who = document.querySelector(".who");
    if (who) {
      who.textContent = session.account.name + " ";
      const out = document.createElement("button");
      out.textContent = t("logout");
      out.addEventListener("click", async () => {
        await api("POST", "/api/logout").catch(() => {});
        sessionStorage.removeItem("deskToken");
        location.href = "/index.html";
      });
      who.appendChild(out);
    }
    return session;
  } catch (e) {
    location.href = "/index.html";
    return null;
  }
}

// Calls refresh() whenever /api/version changes, checking every second, and
// marks the version shown once refresh() is done.
function live(refresh) {
  let shown = null;
  let busy = false;
  async function tick() {
    if (busy) return;
    busy = true;
    try {
      const { version } = await api("GET", "/api/version");
      if (version !== shown) {
        await refresh();
        shown = version;
        document.body.dataset.version = version;
      }
    } catch (e) {
      /* the next tick tries again */
    } finally {
      busy = false;
    }
  }
  tick();
  setInterval(tick, 1000);
  return () => { shown = null; tick(); };
}

// One short tone for something new, once the page has been tapped (browsers
// allow sound only after a gesture).
let audio = null;
document.addEventListener("pointerdown", () => {
  if (!audio && window.AudioContext) audio = new AudioContext();
}, { once: false });
function chime() {
  if (!audio) return;
  const osc = audio.createOscillator();
  const gain = audio.createGain();
  osc.frequency.value = 880;
  gain.gain.setValueAtTime(0.3, audio.currentTime);
  gain.gain.exponentialRampToValueAtTime(0.001, audio.currentTime + 0.6);
  osc.connect(gain).connect(audio.destination);
  osc.start();
  osc.stop(audio.currentTime + 0.6);
}

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (key === "class") node.className = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else if (key === "dataset") Object.assign(node.dataset, value);
    else node.setAttribute(key, value);
  }
  for (const child of children) {
    if (child === null || child === undefined) continue;
    node.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return node;
}

function clock(seconds) {
  const s = Math.abs(seconds);
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  return (seconds < 0 ? "-" : "") + h + ":" + String(m).padStart(2, "0");
}
