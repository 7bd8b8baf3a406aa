-- The song library's imports: each import of folders into the catalogue with
-- the choices made for it, and every file it found with what became of it, so
-- that an import cut off part-way is resumed without doubling a song and its
-- progress can be read while it runs.

CREATE TABLE IF NOT EXISTS library_import (
    id              INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    sources         TEXT NOT NULL COMMENT 'the folders and their name patterns, one "pattern<TAB>folder" a line',
    idgolongan      INT NOT NULL COMMENT 'the song group of every song added',
    hits            TINYINT NOT NULL DEFAULT 0,
    baru            TINYINT NOT NULL DEFAULT 0,
    hd              TINYINT NOT NULL DEFAULT 0,
    tanggalmasuk    DATE NOT NULL COMMENT 'the date added of every song added',
    with_duplicates TINYINT NOT NULL DEFAULT 0 COMMENT '1 = likely duplicates are added too',
    state           ENUM('running', 'done') NOT NULL DEFAULT 'running',
    started_by      VARCHAR(50) NOT NULL DEFAULT '',
    started_at      DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    finished_at     DATETIME NULL,
    KEY library_import_state (state)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per song file (or folder that could not be read) an import found, in
-- the order it goes through them. A song is written as: its lagu row and the
-- state 'written' in one transaction, then its file placed in the library
-- ('placed'); a resumed import places the files of 'written' rows again and
-- adds the 'pending' ones.
CREATE TABLE IF NOT EXISTS library_import_file (
    import_id INT NOT NULL,
    seq       INT NOT NULL,
    source    TEXT NOT NULL COMMENT 'the song file (for CD+G, the graphics)',
    companion TEXT NOT NULL COMMENT 'the MP3 of a CD+G song, else empty',
    judul     VARCHAR(150) NOT NULL DEFAULT '',
    artis     VARCHAR(150) NOT NULL DEFAULT '',
    durasi    INT NOT NULL DEFAULT 0,
    state     ENUM('pending', 'written', 'placed', 'unreadable', 'duplicate', 'bad') NOT NULL,
    reason    VARCHAR(1000) NOT NULL DEFAULT '' COMMENT 'why a file is passed over',
    idlagu    INT NULL COMMENT 'the song written for it, or the song it duplicates',
    PRIMARY KEY (import_id, seq),
    KEY library_import_file_state (import_id, state),
    CONSTRAINT library_import_file_import FOREIGN KEY (import_id) REFERENCES library_import (id)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
