"use strict";
// The song library: choose folders under the import roots, a name pattern for
// each, the group, flags and date; a dry run's table first, then the import,
// with its progress. The import runs in the desk, so closing this page stops
// nothing; an import cut off (a stop, a restart) is offered for resuming.
const PATTERNS = ["Artist - Title", "Title - Artist", "ID - Artist - Title", "Tags", "regex:"];

let folder = "";        // the folder the chooser shows ("" for the roots)
let parent = "";
let sources = [];       // [{folder, pattern, expression}]
let planned = null;     // the body of the last dry run asked for
let shownVersion = null;
let running = false;

async function openFolder(path) {
  const answer = await act("GET", "/api/library/folders?path=" + encodeURIComponent(path));
  if (!answer) return;
  folder = answer.path;
  parent = answer.parent;
  document.getElementById("folder-path").textContent = folder || t("import_roots");
  document.getElementById("folder-up").disabled = !folder;
  document.getElementById("folder-add").disabled = !folder;
  document.getElementById("folders").replaceChildren(...answer.folders.map((f) =>
    el("button", { type: "button", class: "folder", dataset: { path: f }, onclick: () => openFolder(f) },
      folder ? f.slice(folder.length + 1) : f)));
}

function body() {
  return {
    sources: sources.map((s) => ({ folder: s.folder, pattern: s.pattern === "regex:" ? "regex:" + s.expression : s.pattern })),
    group: Number(document.getElementById("group").value),
    hits: document.getElementById("hits").checked,
    new: document.getElementById("new").checked,
    hd: document.getElementById("hd").checked,
    date: document.getElementById("date").value || undefined,
    with_duplicates: document.getElementById("with-duplicates").checked,
  };
}

// The import is offered only for what the last dry run read, as it was asked.
function choicesChanged() {
  document.getElementById("import").disabled = running || !planned || JSON.stringify(body()) !== planned;
}

function showSources() {
  document.getElementById("sources").replaceChildren(
    el("tr", {}, el("th", {}, t("folder")), el("th", {}, t("pattern")), el("th", {}, "")),
    ...sources.map((source, index) => {
      const pattern = el("select", { "aria-label": t("pattern") },
        ...PATTERNS.map((p) => el("option", { value: p }, p === "regex:" ? t("regex") : p === "Tags" ? t("tags_only") : p)));
      pattern.value = source.pattern;
      const expression = el("input", { value: source.expression, maxlength: "500", class: source.pattern === "regex:" ? "" : "hidden",
        placeholder: "(?<artist>.+) _ (?<title>.+)", "aria-label": t("regex") });
      pattern.addEventListener("change", () => {
        source.pattern = pattern.value;
        expression.classList.toggle("hidden", source.pattern !== "regex:");
        choicesChanged();
      });
      expression.addEventListener("input", () => { source.expression = expression.value; choicesChanged(); });
      return el("tr", { class: "source", dataset: { folder: source.folder } }, el("td", {}, source.folder),
        el("td", {}, pattern, " ", expression),
        el("td", {}, el("button", { type: "button", onclick: () => { sources.splice(index, 1); showSources(); } }, t("remove"))));
    }));
  choicesChanged();
}

const STATES = ["pending", "duplicate", "unreadable", "bad"];

function showPlan(lines) {
  const counts = Object.fromEntries(STATES.map((s) => [s, lines.filter((l) => l.state === s).length]));
  document.getElementById("summary").replaceChildren(...STATES.map((s) =>
    el("span", { class: "count", dataset: { state: s } }, t("state_" + s) + ": " + counts[s] + "  ")));
  // What needs the admin's eye first: bad lines, unreadable files, duplicates.
  const order = { bad: 0, unreadable: 1, duplicate: 2, pending: 3 };
  const sorted = [...lines].sort((a, b) => order[a.state] - order[b.state]);
  document.getElementById("plan").replaceChildren(
    el("tr", {}, el("th", {}, t("what")), el("th", {}, t("file")), el("th", {}, t("song_title")), el("th", {}, t("artist")),
      el("th", { class: "num" }, t("length")), el("th", {}, t("why"))),
    ...sorted.map((line) => el("tr", { class: "line " + line.state, dataset: { state: line.state } },
      el("td", {}, t("state_" + line.state)),
      el("td", {}, line.source, line.companion ? " + " + line.companion.split("/").pop() : ""),
      el("td", {}, line.title), el("td", {}, line.artist),
      el("td", { class: "num" }, line.seconds ? Math.floor(line.seconds / 60) + ":" + String(line.seconds % 60).padStart(2, "0") : ""),
      el("td", {}, line.state === "duplicate" ? t("duplicate_of") + " " + line.idlagu : line.reason))));
}

function showState(state) {
  running = state.phase === "running";
  const progress = document.getElementById("progress");
  const bar = document.getElementById("bar");
  let text = "";
  if (running) {
    text = (state.dry_run ? t("dry_running") : t("importing")) + " " +
      (state.reading ? t("reading") + " " : "") + state.done + " / " + state.total;
  } else if (state.phase === "finished") {
    text = state.dry_run ? t("dry_finished") : t("import_finished") + " (" + state.total + ")";
  } else if (state.phase === "stopped") {
    text = t("import_stopped");
  } else if (state.phase === "failed") {
    text = t("import_failed") + " " + state.error;
  }
  progress.textContent = text;
  progress.dataset.phase = state.phase;
  progress.dataset.dryRun = state.dry_run ? "1" : "0";
  bar.classList.toggle("hidden", !running);
  bar.max = Math.max(state.total, 1);
  bar.value = state.done;
  document.getElementById("stop").disabled = !running;
  document.getElementById("dry-run").disabled = running;
  // A dry run that failed or was stopped offers no import.
  if (state.dry_run && !running && state.phase !== "finished") planned = null;
  if (state.phase === "finished" && state.dry_run) {
    showPlan(state.lines);
  } else if (!state.dry_run && state.phase !== "idle") {
    planned = null;
    document.getElementById("plan").replaceChildren();
    document.getElementById("summary").replaceChildren();
  }
  choicesChanged();
}

let groups = [];

function groupSelect(value) {
  const select = el("select", { "aria-label": t("group") }, ...groups.map((g) => el("option", { value: g.id }, g.name)));
  select.value = value;
  return select;
}

// One song of the catalogue: its fields, save and remove.
function songRow(song) {
  const title = el("input", { maxlength: "150", value: song.title, "aria-label": t("song_title"), class: "title" });
  const artist = el("input", { maxlength: "150", value: song.artist, "aria-label": t("artist"), class: "artist" });
  const group = groupSelect(song.group);
  const flags = ["hits", "new", "hd"].map((flag) => {
    const box = el("input", { type: "checkbox", class: flag, "aria-label": t(flag === "new" ? "new_songs" : flag) });
    box.checked = song[flag];
    return box;
  });
  const save = async () => {
    if (await act("POST", "/api/library/songs/" + song.id, { title: title.value, artist: artist.value,
      group: Number(group.value), hits: flags[0].checked, new: flags[1].checked, hd: flags[2].checked })) {
      document.getElementById("song-note").textContent = t("saved") + ": " + title.value;
      searchSongs();
    }
  };
  const remove = async () => {
    if (!confirm(t("confirm_remove").replace("%1", song.title + " / " + song.artist).replace("%2", song.in_playlists))) return;
    const answer = await act("POST", "/api/library/songs/" + song.id + "/remove");
    if (answer) {
      document.getElementById("song-note").textContent = t("removed").replace("%1", song.title)
        .replace("%2", answer.playlist_entries).replace("%3", answer.files.length);
      searchSongs();
    }
  };
  return el("tr", { class: "song", dataset: { song: song.id } }, el("td", {}, song.id), el("td", {}, title), el("td", {}, artist),
    el("td", {}, group), ...flags.map((box, i) => el("td", {}, el("label", {}, box, " ", t(["hits", "new_songs", "hd"][i])))),
    el("td", { class: "num" }, song.plays), el("td", {}, song.added),
    el("td", {}, el("button", { type: "button", class: "save", onclick: save }, t("save")), " ",
      el("button", { type: "button", class: "danger remove", onclick: remove }, t("remove"))));
}

async function searchSongs() {
  const words = document.getElementById("song-words").value;
  const songs = await act("GET", "/api/library/songs?q=" + encodeURIComponent(words));
  if (!songs) return;
  document.getElementById("songs").replaceChildren(
    el("tr", {}, el("th", {}, "#"), el("th", {}, t("song_title")), el("th", {}, t("artist")), el("th", {}, t("group")),
      el("th", {}, ""), el("th", {}, ""), el("th", {}, ""), el("th", { class: "num" }, t("plays")), el("th", {}, t("date_added")), el("th", {}, "")),
    ...songs.map(songRow));
  document.getElementById("songs").dataset.words = words;
}

function reportSongs(songs) {
  return el("table", {}, el("tr", {}, el("th", {}, "#"), el("th", {}, t("song_title")), el("th", {}, t("artist")),
    el("th", { class: "num" }, t("plays")), el("th", {}, t("date_added"))),
  ...songs.map((s) => el("tr", { class: "song", dataset: { song: s.id } }, el("td", {}, s.id), el("td", {}, s.title),
    el("td", {}, s.artist), el("td", { class: "num" }, s.plays), el("td", {}, s.added))));
}

async function showReports() {
  const report = await act("GET", "/api/library/report");
  if (!report) return;
  const part = (id, title, count, body) => el("div", { id }, el("h3", {}, title + (count === null ? "" : " (" + count + ")")), body);
  document.getElementById("reports").replaceChildren(
    part("most-played", t("most_played"), null, reportSongs(report.most_played)),
    part("never-played", t("never_played"), report.never_played.count, reportSongs(report.never_played.songs)),
    part("without-file", t("without_file"), report.without_file.count, reportSongs(report.without_file.songs)),
    part("files-without-song", t("files_without_song"), report.files_without_song.count,
      el("ul", {}, ...report.files_without_song.files.map((name) => el("li", {}, name)))));
}

function showGroups() {
  document.getElementById("groups").replaceChildren(...groups.map((g) => {
    const name = el("input", { maxlength: "40", value: g.name, "aria-label": t("group"), class: "name" });
    const order = el("input", { type: "number", min: "0", max: "9999", value: g.order, "aria-label": "#", class: "order" });
    return el("tr", { class: "group", dataset: { group: g.id } }, el("td", {}, name), el("td", {}, order),
      el("td", {}, el("button", { type: "button", class: "save", onclick: async () => {
        if (await act("POST", "/api/library/groups/" + g.id, { name: name.value, order: order.value })) refreshOverview();
      } }, t("save")), " ", el("button", { type: "button", class: "danger remove", onclick: async () => {
        if (confirm(t("confirm_remove_group").replace("%1", g.name)) && await act("POST", "/api/library/groups/" + g.id + "/remove")) refreshOverview();
      } }, t("remove"))));
  }));
}

async function refreshOverview() {
  const overview = await act("GET", "/api/library");
  if (!overview) return;
  groups = overview.groups;
  showGroups();
  document.getElementById("library-folder").textContent = overview.folder;
  const group = document.getElementById("group");
  const chosen = group.value;
  group.replaceChildren(...overview.groups.map((g) => el("option", { value: g.id }, g.name)));
  if (chosen) group.value = chosen;
  document.getElementById("unfinished").replaceChildren(...(overview.unfinished.length ? [
    el("tr", {}, el("th", {}, "#"), el("th", {}, t("folders_to_import")), el("th", {}, t("who")),
      el("th", {}, t("when")), el("th", { class: "num" }, t("added")), el("th", {}, ""))] : [el("tr", {}, el("td", {}, t("none_unfinished")))]),
    ...overview.unfinished.map((u) => el("tr", { class: "unfinished", dataset: { import: u.import_id } },
      el("td", {}, u.import_id), el("td", {}, u.sources.map((s) => s.folder + " (" + s.pattern + ")").join(", ")),
      el("td", {}, u.started_by), el("td", {}, u.started_at), el("td", { class: "num" }, u.added + " / " + (u.added + u.to_add)),
      el("td", {}, el("button", { type: "button", class: "resume", onclick: async () => {
        if (await act("POST", "/api/library/imports/" + u.import_id + "/resume")) poll();
      } }, t("resume"))))));
  document.querySelectorAll("button.resume").forEach((b) => { b.disabled = running; });
}

// The job's state, each second; the page redraws only when it moved. Polls
// may overlap (the timer's and one after a button), and the desk may answer
// them in another order than they were asked and the answers arrive in yet
// another: a state older than the one shown (a lower version of the same
// runner) is old news and is dropped. A desk started again is a new runner.
let shownRunner = null;
async function poll() {
  try {
    const state = await api("GET", "/api/library/import");
    if (state.runner !== shownRunner || state.version > shownVersion) {
      shownRunner = state.runner;
      shownVersion = state.version;
      const wasRunning = running;
      showState(state);
      document.body.dataset.version = state.phase + "-" + state.version;
      // A job that started or ended changes the unfinished imports (a short
      // one may end before any poll saw it run).
      if (!running || wasRunning !== running) await refreshOverview();
    }
  } catch (e) {
    if (e.code === "library_off") errorBox().textContent = e.message;
  }
}

translate();
requireSession(["admin"]).then(async (session) => {
  if (!session) return;
  await openFolder("");
  await poll();
  setInterval(poll, 1000);
});
document.getElementById("report").addEventListener("click", showReports);
document.getElementById("song-search").addEventListener("submit", (event) => {
  event.preventDefault();
  searchSongs();
});
document.getElementById("new-group").addEventListener("submit", async (event) => {
  event.preventDefault();
  const name = document.getElementById("group-name");
  const order = groups.reduce((most, g) => Math.max(most, g.order), 0) + 1;
  if (await act("POST", "/api/library/groups", { name: name.value, order })) {
    name.value = "";
    refreshOverview();
  }
});
document.getElementById("folder-up").addEventListener("click", () => openFolder(parent));
document.getElementById("folder-add").addEventListener("click", () => {
  if (folder && !sources.some((s) => s.folder === folder)) sources.push({ folder, pattern: "Artist - Title", expression: "" });
  showSources();
});
for (const id of ["group", "hits", "new", "hd", "date", "with-duplicates"]) {
  document.getElementById(id).addEventListener("change", choicesChanged);
}
document.getElementById("dry-run").addEventListener("click", async () => {
  const asked = body();
  if (await act("POST", "/api/library/dry-run", asked)) {
    planned = JSON.stringify(asked);
    running = true;
    choicesChanged();
    poll();
  }
});
document.getElementById("import").addEventListener("click", async () => {
  if (await act("POST", "/api/library/import", JSON.parse(planned))) poll();
});
document.getElementById("stop").addEventListener("click", async () => {
  if (await act("POST", "/api/library/stop")) poll();
});
