// The menu the consoles show: categories and items with their prices; an item
// that is not available (aktif = 0) no longer shows on the consoles. Items are
// never deleted: the bills of earlier orders still name them.
#include <QSqlRecord>

#include "app/adotransaction.h"
#include "app/dberror.h"
#include "desk/deskerror.h"
#include "desk/deskservice.h"

using deskservice::Money;
using desksql::Exec;
using desksql::Select;
using desksql::SelectOne;

namespace {

// Throws a 404 DeskError with code category_unknown when no kategorimenu row has the id, and
// returns quietly otherwise. Both save methods call it before they write, so an item never points
// at a missing category and a category update never matches no row.
void RequireCategory(DeskDatabases& db, qint64 categoryId) {
    if (SelectOne(db.transaksi, QStringLiteral("SELECT 1 FROM kategorimenu WHERE id = ?"),
                  {categoryId})
            .isEmpty()) {
        throw DeskError(404, QStringLiteral("category_unknown"),
                        QStringLiteral("No such category"));
    }
}

}  // namespace

// Builds the menu in two passes. All items are first grouped by their category id. Each category
// then takes its group, and a category without items gets an empty array from items.value(id). An
// item whose idkategori has no kategorimenu row is read but never sent.
QJsonArray DeskService::Menu() {
    return db_.Run([](DeskDatabases& db) {
        QHash<qint64, QJsonArray> items;
        // Prices leave SQL as whole cents: a hargajual of 12.50 becomes 1250, and Money turns it
        // back into "12.50", so no floating-point text is formatted. Every item is listed,
        // available or not, sorted by name with idmenu breaking ties.
        for (const QSqlRecord& row :
             Select(db.transaksi, QStringLiteral("SELECT idmenu, idkategori, menu, "
                                                 "CAST(hargajual * 100 AS SIGNED), aktif FROM menu "
                                                 "ORDER BY menu, idmenu"))) {
            // The item id goes out as a string and the category id (below) as a number; the
            // consoles receive both shapes.
            items[row.value(1).toLongLong()].append(QJsonObject{
                {QStringLiteral("id"), row.value(0).toString()},
                {QStringLiteral("name"), row.value(2).toString()},
                {QStringLiteral("price"), Money(row.value(3).toLongLong())},
                {QStringLiteral("available"), row.value(4).toInt() != 0},
            });
        }
        QJsonArray categories;
        // Categories come in urutan order, with id breaking ties between equal urutan values.
        for (const QSqlRecord& row :
             Select(db.transaksi, QStringLiteral("SELECT id, kategori, urutan FROM kategorimenu "
                                                 "ORDER BY urutan, id"))) {
            const qint64 id = row.value(0).toLongLong();
            categories.append(QJsonObject{{QStringLiteral("id"), id},
                                          {QStringLiteral("name"), row.value(1).toString()},
                                          {QStringLiteral("order"), row.value(2).toInt()},
                                          {QStringLiteral("items"), items.value(id)}});
        }
        return categories;
    });
}

// With categoryId set, the method renames and reorders that category; without it, a new category
// is created. Either way it returns the id. The write and its audit entry share one transaction,
// and Commit is the last step before the return.
qint64 DeskService::SaveCategory(const StaffAccount& by, std::optional<qint64> categoryId,
                                 const QString& name, int order) {
    return db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.transaksi);
        qint64 id = 0;
        if (categoryId) {
            id = *categoryId;
            RequireCategory(db, id);
            Exec(db.transaksi,
                 QStringLiteral("UPDATE kategorimenu SET kategori = ?, urutan = ? WHERE id = ?"),
                 {name, order, id});
        } else {
            // The table numbers nothing itself: the next number, under a lock
            // that keeps two admins from taking the same one.
            id = SelectOne(
                     db.transaksi,
                     QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM kategorimenu FOR UPDATE"))
                     .value(0)
                     .toLongLong();
            // The id comes from MAX + 1: with ids 1, 2 and 5 the new one is 6, and on an empty
            // table it is 1.
            Exec(db.transaksi,
                 QStringLiteral("INSERT INTO kategorimenu (id, kategori, urutan) VALUES (?, ?, ?)"),
                 {id, name, order});
        }
        // The audit entry carries the name as its subject and the id and order in its text, for
        // example "category 6, order 3".
        deskservice::WriteAudit(db, by.name, QStringLiteral("menu-category"), name,
                                QStringLiteral("category %1, order %2").arg(id).arg(order));
        transaction.Commit();
        return id;
    });
}

// When create is true the method inserts a new item under itemId; otherwise it rewrites every
// field of the existing item. priceCents is divided by 100 in SQL, where MySQL's / divides
// exactly, so 1250 is stored as 12.50. The category is checked first in both cases.
void DeskService::SaveItem(const StaffAccount& by, const QString& itemId, bool create,
                           qint64 categoryId, const QString& name, qint64 priceCents,
                           bool available) {
    db_.Run([&](DeskDatabases& db) {
        TAdoTransaction transaction(db.transaksi);
        RequireCategory(db, categoryId);
        if (create) {
            try {
                Exec(db.transaksi,
                     QStringLiteral("INSERT INTO menu (idmenu, idkategori, menu, hargajual, aktif) "
                                    "VALUES (?, ?, ?, ? / 100, ?)"),
                     {itemId, categoryId, name, priceCents, available ? 1 : 0});
            } catch (const EDatabaseError& error) {
                // Only a duplicate idmenu becomes a 409 item_taken; any other database error is
                // rethrown unchanged.
                if (error.nativeCode() == desksql::kDuplicateKey) {
                    throw DeskError(
                        409, QStringLiteral("item_taken"),
                        QStringLiteral("An item with the code \"%1\" exists already").arg(itemId));
                }
                throw;
            }
        } else {
            // The lines ordered so far keep the price they were ordered at: a
            // line's first kept price is the one before the first change after it.
            Exec(db.transaksi,
                 QStringLiteral("INSERT IGNORE INTO desk_line_price (rinci_id, price) "
                                "SELECT r.id, m.hargajual FROM torderroom_rinci r "
                                "JOIN menu m ON m.idmenu = r.idmenu "
                                "WHERE r.idmenu = ? AND m.hargajual <> ? / 100"),
                 {itemId, priceCents});
            // This runs after the price snapshot above. Example: an item at 10.00 changed to 12.00
            // keeps 10.00 for its earlier lines. A later change to 15.00 leaves those lines at
            // 10.00, because INSERT IGNORE skips them, and keeps 12.00 for the lines ordered
            // since. Zero changed rows means no item has this idmenu.
            if (Exec(
                    db.transaksi,
                    QStringLiteral("UPDATE menu SET idkategori = ?, menu = ?, hargajual = ? / 100, "
                                   "aktif = ? WHERE idmenu = ?"),
                    {categoryId, name, priceCents, available ? 1 : 0, itemId}) == 0) {
                throw DeskError(404, QStringLiteral("item_unknown"),
                                QStringLiteral("No such item"));
            }
        }
        // The audit text looks like "Iced tea, 12.50, available, category 3".
        deskservice::WriteAudit(
            db, by.name, QStringLiteral("menu-item"), itemId,
            QStringLiteral("%1, %2, %3, category %4")
                .arg(name, Money(priceCents),
                     available ? QStringLiteral("available") : QStringLiteral("not available"))
                .arg(categoryId));
        transaction.Commit();
    });
}
