#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <exception>
#include <memory>

#include "desk/deskerror.h"
#include "desk/deskservice.h"
#include "support/admin_db.h"

namespace desktest {

// The desk's service on the test suite's private MariaDB, on the desk's own
// account and grants, with the demo rooms put back before and after each test:
// ROOM 02 free with the code "2222" and the bill "BILL-0002".
class DeskFixture : public ::testing::Test {
protected:
    DeskFixture();
    void SetUp() override;
    void TearDown() override;

    static DeskSettings Settings();
    static DatabaseAccount Account();
    // A desk as it runs after a start (several may run at once, as on two PCs).
    std::unique_ptr<DeskService> NewDesk() const;

    // What the console does on START with this code: the room lookup and the
    // booking record; true when both flags are active (the booking starts).
    bool ConsoleEnters(const QString& code);
    // The console's room check before an order: the room may order.
    bool RoomMayOrder(const QString& room);
    // The codes that look up the given room.
    QStringList CodesOf(int roomId);
    // The code of the desk's refusal, "(no refusal)", or the message of any
    // other failure (so that one on a test's thread fails the test, not the run).
    template <typename Action>
    static QString RefusalCode(Action action) {
        try {
            action();
        } catch (const DeskError& error) {
            return error.Code();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QStringLiteral("(no refusal)");
    }

    // A console's order: head and lines as the console writes them, on the
    // room's bill; returns the order number.
    QString StoreOrder(int roomId, const QStringList& itemsAndQuantities, int status = 1);

    testsupport::AdminDb songs{testsupport::AdminDb::songsDatabase()};
    testsupport::AdminDb auth{QStringLiteral("authentification")};
    testsupport::AdminDb transaksi{testsupport::AdminDb::transaksiDatabase()};
    std::unique_ptr<DeskService> desk;
    StaffAccount staff{1, QStringLiteral("ratna"), QStringLiteral("desk"), false};

private:
    void PutDemoBack();
};

}  // namespace desktest
