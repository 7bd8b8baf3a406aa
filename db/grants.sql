-- The database accounts of the three programs and what each may do.
--
-- This file is the one place that says it: the private server script, the server
-- package and db/README.md all take the grants from here (db/grant.sh applies
-- them). Each account gets exactly what its program runs: a new statement in a
-- program needs its line here.
--
-- One statement per line. Placeholders: @SONGS@, @TRANSAKSI@, @AUTH@ the three
-- databases (quoted names); @CONSOLE@, @PLAYER@, @DESK@ the accounts of the
-- consoles, the room players and the desk ('user'@'host'). A line runs only for
-- the accounts that are being made; db/grant.sh revokes everything an account
-- had before, so that a grant removed here is removed on the server too.

-- The console (the tablets).
GRANT EXECUTE ON @SONGS@.* TO @CONSOLE@;
GRANT EXECUTE ON @AUTH@.* TO @CONSOLE@;
GRANT EXECUTE ON @TRANSAKSI@.* TO @CONSOLE@;
GRANT SELECT, INSERT, UPDATE, DELETE ON @SONGS@.playlist TO @CONSOLE@;
GRANT SELECT, INSERT, UPDATE, DELETE ON @TRANSAKSI@.kamar TO @CONSOLE@;
GRANT SELECT, INSERT, UPDATE, DELETE ON @TRANSAKSI@.torder_room TO @CONSOLE@;
GRANT SELECT, INSERT, UPDATE, DELETE ON @TRANSAKSI@.torderroom_rinci TO @CONSOLE@;

-- The room players (the playback PCs): they read the room playlist and the songs'
-- titles, artists and lengths, and remove the entries they play.
GRANT SELECT ON @SONGS@.lagu TO @PLAYER@;
GRANT SELECT, DELETE ON @SONGS@.playlist TO @PLAYER@;

-- The desk (the venue's server).
