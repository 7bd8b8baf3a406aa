-- The consoles store an order line without its price, and the bill reads the
-- menu's price. Before the desk changes an item's price it keeps the price that
-- the item's lines so far were ordered at, so that no bill changes afterwards.
CREATE TABLE IF NOT EXISTS desk_line_price (
    rinci_id BIGINT NOT NULL PRIMARY KEY COMMENT 'torderroom_rinci.id',
    price    DECIMAL(12, 2) NOT NULL COMMENT 'the menu''s price of the line''s item when it was ordered'
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
