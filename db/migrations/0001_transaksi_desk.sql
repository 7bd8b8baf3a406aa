-- The desk's own tables in the transaction database: staff accounts and their
-- sessions, the audit of every change, the bookings the desk starts (with the
-- bookkeeping that lets it repair a check-in or an end cut off part-way), the
-- rooms' hourly rates and which menu category goes to which station.

CREATE TABLE IF NOT EXISTS desk_account (
    id              INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    name            VARCHAR(50) NOT NULL,
    password_hash   VARCHAR(255) NOT NULL COMMENT 'Argon2id, in the encoded form that carries its own salt and limits',
    role            ENUM('desk', 'kitchen', 'admin') NOT NULL,
    must_change     TINYINT NOT NULL DEFAULT 1 COMMENT '1 = the password is a one-time one',
    active          TINYINT NOT NULL DEFAULT 1,
    failed_attempts INT NOT NULL DEFAULT 0 COMMENT 'wrong passwords in a row',
    last_failure    DATETIME NULL,
    created_at      DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    UNIQUE KEY desk_account_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A session is known by the hash of its cookie: a copy of this table lets no one in.
CREATE TABLE IF NOT EXISTS desk_session (
    token_hash CHAR(64) NOT NULL PRIMARY KEY,
    account_id INT NOT NULL,
    csrf_token CHAR(64) NOT NULL COMMENT 'sent back by the pages in X-Desk-Token on every change',
    created_at DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    expires_at DATETIME NOT NULL,
    KEY desk_session_account (account_id),
    KEY desk_session_expires (expires_at),
    CONSTRAINT desk_session_account FOREIGN KEY (account_id) REFERENCES desk_account (id)
        ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=ascii COLLATE=ascii_bin;

CREATE TABLE IF NOT EXISTS desk_audit (
    id      BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    at      DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
    account VARCHAR(50) NOT NULL COMMENT 'who: the staff account, or "desk" for the program itself',
    action  VARCHAR(40) NOT NULL,
    subject VARCHAR(60) NOT NULL DEFAULT '' COMMENT 'the room, order or account the change touched',
    detail  VARCHAR(500) NOT NULL DEFAULT '',
    KEY desk_audit_at (at)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per booking the desk starts. state walks
--   checking_in -> active -> ending -> ended      (or checking_in -> abandoned)
-- and tells the desk at start which booking was cut off between its writes to
-- the three databases. A room has at most one open booking (open_room).
CREATE TABLE IF NOT EXISTS desk_booking (
    id             BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    idroom         INT NOT NULL,
    namaroom       VARCHAR(50) NOT NULL,
    guest          VARCHAR(60) NOT NULL,
    minutes        INT NOT NULL,
    code           VARCHAR(20) NOT NULL COMMENT 'the check-in code made for this booking',
    bill           VARCHAR(20) NOT NULL COMMENT 'the room''s bill (kamar.orderid) for this booking',
    hourly_rate    DECIMAL(12, 2) NOT NULL DEFAULT 0 COMMENT 'the room''s rate when it was checked in',
    state          ENUM('checking_in', 'active', 'ending', 'ended', 'abandoned') NOT NULL,
    started_at     DATETIME NOT NULL,
    ends_at        DATETIME NOT NULL COMMENT 'end of the booked time, the booking record''s jam',
    ended_at       DATETIME NULL,
    checked_in_by  VARCHAR(50) NOT NULL,
    ended_by       VARCHAR(50) NULL,
    end_claimed_at DATETIME NULL,
    open_room      INT AS (IF(state IN ('checking_in', 'active', 'ending'), idroom, NULL)) PERSISTENT,
    UNIQUE KEY desk_booking_bill (bill),
    UNIQUE KEY desk_booking_open_room (open_room),
    KEY desk_booking_state (state)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS desk_room_rate (
    idroom      INT NOT NULL PRIMARY KEY,
    hourly_rate DECIMAL(12, 2) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Menu categories not listed go to the kitchen.
CREATE TABLE IF NOT EXISTS desk_station (
    idkategori INT NOT NULL PRIMARY KEY,
    station    ENUM('kitchen', 'bar') NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The order queue reads the open orders by state.
ALTER TABLE torder_room ADD INDEX IF NOT EXISTS torder_room_status (status, jamorder);
