#pragma once

#include <QtGlobal>

class TAdoConnection;

// One desk at a time changes a room's booking: a check-in, an end, a take-over
// and a repair each hold the room's named lock on the transaction server while
// they run. The lock belongs to the session, so a desk that stops or loses its
// connection part-way lets it go: a booking left checking in or ending whose
// room's lock is free was cut off, and one whose lock is held is still being
// written by another desk and is left to it.
class RoomLock {
public:
    // Waits up to waitSeconds for the lock (0: takes it only when free).
    RoomLock(TAdoConnection& connection, qint64 roomId, int waitSeconds);
    ~RoomLock();
    RoomLock(const RoomLock&) = delete;
    RoomLock& operator=(const RoomLock&) = delete;

    bool held() const { return held_; }

private:
    TAdoConnection& connection_;
    qint64 roomId_;
    bool held_ = false;
};
