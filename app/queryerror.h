#pragma once

#include <QSqlQuery>
#include <chrono>

class TAdoConnection;

// Throws the failure of query as EDatabaseError with the server's own text.
// A failure that means the server is gone marks connection lost first, so the
// next statement opens a new session instead of failing until a restart.
[[noreturn]] void ThrowQueryError(const QSqlQuery& query, TAdoConnection& connection,
                                  std::chrono::steady_clock::time_point started);
