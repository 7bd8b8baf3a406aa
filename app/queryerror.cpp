#include "app/queryerror.h"

#include <QSqlError>

#include "app/adoconnection.h"
#include "app/dberror.h"

namespace {

// Client errors that mean the server is gone: the connection must then report
// itself closed, or it would fail every statement until the program restarts.
bool IsConnectionLost(int nativeCode) {
    constexpr int kServerGone = 2006;
    constexpr int kServerLost = 2013;
    constexpr int kConnectionError = 2002;
    constexpr int kConnHostError = 2003;
    return nativeCode == kServerGone || nativeCode == kServerLost ||
           nativeCode == kConnectionError || nativeCode == kConnHostError;
}

}  // namespace

void ThrowQueryError(const QSqlQuery& query, TAdoConnection& connection,
                     std::chrono::steady_clock::time_point started) {
    const QSqlError error = query.lastError();
    const int code = error.nativeErrorCode().toInt();
    const QString message = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    if (IsConnectionLost(code)) {
        connection.MarkLost(message, code, std::chrono::steady_clock::now() - started);
    }
    throw EDatabaseError(message, code);
}
