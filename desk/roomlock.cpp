#include "desk/roomlock.h"

#include <QString>

#include "app/dberror.h"
#include "desk/deskdatabases.h"

namespace {

QString LockName(qint64 roomId) {
    return QStringLiteral("lyrabox-desk-room-%1").arg(roomId);
}

}  // namespace

RoomLock::RoomLock(TAdoConnection& connection, qint64 roomId, int waitSeconds)
    : connection_(connection), roomId_(roomId) {
    // 1: taken; 0: another session held it for the whole wait.
    held_ = desksql::SelectOne(connection_, QStringLiteral("SELECT GET_LOCK(?, ?)"),
                               {LockName(roomId_), waitSeconds})
                .value(0)
                .toInt() == 1;
}

RoomLock::~RoomLock() {
    if (!held_) {
        return;
    }
    try {
        desksql::SelectOne(connection_, QStringLiteral("SELECT RELEASE_LOCK(?)"),
                           {LockName(roomId_)});
    } catch (const EDatabaseError&) {
        // The session is gone, and its locks with it.
    }
}
