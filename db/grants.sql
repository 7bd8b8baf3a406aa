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

-- The console (the tablets). Every procedure it calls, by name: the helpers
-- behind them (the search's, the catalogue rebuild) stay out of its reach. On
-- the tables only the statements and columns it runs: a playlist entry put
-- first (UPDATE of the position, found by room and entry key), the room check
-- and the order number before an order, and the order's head and lines.
GRANT EXECUTE ON PROCEDURE @SONGS@.ViewKategori TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @SONGS@.CariJudulArtis TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @SONGS@.ListPlayList TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @SONGS@.SavePlaylist TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @SONGS@.DeleteLaguPlaylist TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @SONGS@.GantiUrutanPlaylist TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @SONGS@.SelectLaguView TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @SONGS@.CekRoom_id TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @SONGS@.SimpanRequestLagu TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @AUTH@.remote_room TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @TRANSAKSI@.Caller TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @TRANSAKSI@.ViewCategoryMenu TO @CONSOLE@;
GRANT EXECUTE ON PROCEDURE @TRANSAKSI@.ViewItemMenu TO @CONSOLE@;
GRANT SELECT (namaroom, ukey, idplaylist), UPDATE (idplaylist) ON @SONGS@.playlist TO @CONSOLE@;
GRANT SELECT (idkamar, namakamar, orderid, jual, statuschekin) ON @TRANSAKSI@.kamar TO @CONSOLE@;
GRANT SELECT (co), INSERT (co, idroom, jamorder, catatan, status) ON @TRANSAKSI@.torder_room TO @CONSOLE@;
GRANT INSERT (co, idmenu, qty, idorder, catatan) ON @TRANSAKSI@.torderroom_rinci TO @CONSOLE@;

-- The room players (the playback PCs): they read the room's first playlist
-- entries with their songs' lengths, titles and artists, and remove the entry
-- they play by its id. MariaDB grants DELETE only on a whole table.
GRANT SELECT (id, idplaylist, namaroom, idlagu), DELETE ON @SONGS@.playlist TO @PLAYER@;
GRANT SELECT (idlagu, durasi, judul, artis) ON @SONGS@.lagu TO @PLAYER@;

-- The desk (the venue's server).
-- Booking records: the room board reads them, check-in, extend and end write them.
GRANT SELECT (idroom, namaroom, status, players, jam, durasi, user), UPDATE (status, players, jam, durasi, user) ON @SONGS@.room TO @DESK@;
-- End empties the room's playlist; a song removed from the catalogue leaves every playlist.
GRANT SELECT (namaroom, idlagu), DELETE ON @SONGS@.playlist TO @DESK@;
-- The song-request inbox and its done mark.
GRANT SELECT, UPDATE (selesai) ON @SONGS@.requestlagu TO @DESK@;
-- Check-in codes: a new one per booking, replaced at its end; the board shows the room player's address.
GRANT SELECT, UPDATE (kode), DELETE ON @AUTH@.remote TO @DESK@;
-- The room's bill and its two flags; a room the desk checks in without a row gets one.
GRANT SELECT, INSERT, UPDATE (orderid, jual, statuschekin) ON @TRANSAKSI@.kamar TO @DESK@;
-- The admin's menu: categories and items added and changed, never deleted (bills name them).
GRANT SELECT, INSERT, UPDATE (kategori, urutan) ON @TRANSAKSI@.kategorimenu TO @DESK@;
GRANT SELECT, INSERT, UPDATE (idkategori, menu, hargajual, aktif) ON @TRANSAKSI@.menu TO @DESK@;
-- The order queue moves an order's state; its lines make the bill.
GRANT SELECT, UPDATE (status) ON @TRANSAKSI@.torder_room TO @DESK@;
GRANT SELECT ON @TRANSAKSI@.torderroom_rinci TO @DESK@;
-- Service calls are marked answered.
GRANT SELECT, UPDATE (selesai) ON @TRANSAKSI@.panggilan TO @DESK@;
-- The song library's import: songs added with their group, flags, date and
-- length (the triggers keep the search's word tables in step, with their own
-- rights), likely duplicates looked up by title and artist, the groups checked
-- and listed for the admin's choice, and the import's own record. The
-- catalogue's editing: a song's title, artist, group and flags changed, a song
-- removed (its playlist entries with it), the song groups kept; the songs
-- listed with their play counts for the reports.
GRANT SELECT (idlagu, judul, artis, durasi, idgolongan, hits, baru, hd, jumlahputar, tanggalmasuk), INSERT (judul, artis, durasi, idgolongan, hits, baru, hd, tanggalmasuk), UPDATE (judul, artis, idgolongan, hits, baru, hd), DELETE ON @SONGS@.lagu TO @DESK@;
GRANT SELECT (idgolongan, golongan, urutan), INSERT, UPDATE (golongan, urutan), DELETE ON @SONGS@.golongan TO @DESK@;
GRANT SELECT, INSERT, UPDATE ON @SONGS@.library_import TO @DESK@;
GRANT SELECT, INSERT, UPDATE ON @SONGS@.library_import_file TO @DESK@;
-- The desk's own tables. The audit is only ever added to.
GRANT SELECT, INSERT, UPDATE, DELETE ON @TRANSAKSI@.desk_account TO @DESK@;
GRANT SELECT, INSERT, UPDATE, DELETE ON @TRANSAKSI@.desk_session TO @DESK@;
GRANT SELECT, INSERT ON @TRANSAKSI@.desk_audit TO @DESK@;
GRANT SELECT, INSERT, UPDATE ON @TRANSAKSI@.desk_booking TO @DESK@;
GRANT SELECT, INSERT, UPDATE, DELETE ON @TRANSAKSI@.desk_room_rate TO @DESK@;
GRANT SELECT, INSERT, UPDATE, DELETE ON @TRANSAKSI@.desk_station TO @DESK@;
GRANT SELECT, INSERT ON @TRANSAKSI@.desk_line_price TO @DESK@;
