/*
 * Reads rows and single values from SQL statements run on a TAdoConnection. Run closes any earlier
 * result, makes sure the session is open and notes when the statement was sent. Open then copies
 * the rows of the first result into rows_, and Next and FieldByName walk them with the cursor
 * current_. Execute returns the affected-row count instead. Failures go through ThrowQueryError,
 * which uses the send time to tell a lost server from a slow one.
 */
#include "app/adocommand.h"

#include <QSqlError>
#include <QSqlQuery>
#include <chrono>
#include <stdexcept>

#include "app/adoconnection.h"
#include "app/dberror.h"
#include "app/queryerror.h"

// A null value reads as 0. Text that is no integer is tried as a real number and truncated: "3.9"
// fails toInt, parses as 3.9, and becomes 3. Anything else throws.
qint32 TField::AsInteger() const {
    if (value_.isNull()) {
        return 0;
    }
    bool ok = false;
    const qint32 number = value_.toInt(&ok);
    if (!ok) {
        const double real = value_.toDouble(&ok);
        if (ok) {
            return static_cast<qint32>(real);
        }
        throw std::runtime_error(QStringLiteral("'%1' is not a valid integer value")
                                     .arg(value_.toString())
                                     .toStdString());
    }
    return number;
}

double TField::AsFloat() const {
    return value_.isNull() ? 0.0 : value_.toDouble();
}

QString TField::AsString() const {
    return value_.isNull() ? QString() : value_.toString();
}

QDateTime TField::AsDateTime() const {
    if (value_.isNull()) {
        return {};
    }
    return value_.toDateTime();
}

TAdoCommand::TAdoCommand(QString name, TAdoConnection* connection, Kind kind)
    : name_(std::move(name)), connection_(connection), kind_(kind) {}

QString TAdoCommand::StatementText() const {
    // A stored procedure runs through CALL: text "p(1)" becomes "CALL p(1)".
    return kind_ == Kind::StoredProc ? QStringLiteral("CALL ") + text_ : text_;
}

QSqlQuery TAdoCommand::Run() {
    // Closing first means a failed statement leaves no rows from the previous one readable.
    Close();
    connection_->EnsureOpen();
    QSqlQuery query(connection_->Database());
    query.setForwardOnly(true);
    sentAt_ = std::chrono::steady_clock::now();
    if (!query.exec(StatementText())) {
        ThrowQueryError(query, *connection_, sentAt_);
    }
    return query;
}

void TAdoCommand::Open() {
    QSqlQuery query = Run();
    // A procedure's result comes with a status result behind it; every result
    // must be read before the connection takes the next statement.
    bool first = true;
    do {
        // Only the first select result is kept. Later results are read only to drain them.
        if (query.isSelect() && first) {
            while (query.next()) {
                rows_.push_back(query.record());
            }
            first = false;
        }
    } while (query.nextResult());
    if (query.lastError().isValid()) {
        // On error no partial rows stay behind, and active_ stays false.
        rows_.clear();
        ThrowQueryError(query, *connection_, sentAt_);
    }
    active_ = true;
    current_ = 0;
}

qint64 TAdoCommand::Execute() {
    QSqlQuery query = Run();
    // The count is read before nextResult moves past this result.
    const qint64 affected = query.numRowsAffected();
    while (query.nextResult()) {
    }
    if (query.lastError().isValid()) {
        ThrowQueryError(query, *connection_, sentAt_);
    }
    return affected;
}

void TAdoCommand::Close() {
    active_ = false;
    rows_.clear();
    current_ = 0;
}

void TAdoCommand::Next() {
    // Next stops at rows_.size(), one past the last row, which is the end position.
    if (current_ < rows_.size()) {
        ++current_;
    }
}

TField TAdoCommand::FieldByName(const QString& column) const {
    if (Eof()) {
        throw std::runtime_error(QStringLiteral("%1: no current record").arg(name_).toStdString());
    }
    const QSqlRecord& row = rows_.at(current_);
    const int index = row.indexOf(column);
    if (index < 0) {
        throw std::runtime_error(
            QStringLiteral("%1: Field '%2' not found").arg(name_, column).toStdString());
    }
    return TField(row.value(index));
}
