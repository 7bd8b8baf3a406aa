-- The end of a booking reaches the room player, or the board says it did not;
-- and a booking that other software started can be taken over by the desk to
-- be ended like its own.
ALTER TABLE desk_booking
    ADD COLUMN IF NOT EXISTS player_missed_end TINYINT NOT NULL DEFAULT 0
        COMMENT '1 = the room player did not answer the end (GI#); cleared when a later one does',
    ADD COLUMN IF NOT EXISTS adopted TINYINT NOT NULL DEFAULT 0
        COMMENT '1 = started by other software (no code or bill of the desk); taken over to be ended';
ALTER TABLE desk_booking ADD INDEX IF NOT EXISTS desk_booking_missed (player_missed_end, idroom);
