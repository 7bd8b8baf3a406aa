#pragma once

#include <QString>
#include <stdexcept>

// A request the desk refuses: the HTTP status, a short code the pages translate
// and an English sentence for anyone reading the answer directly.
class DeskError : public std::runtime_error {
public:
    DeskError(int status, QString code, const QString& message)
        : std::runtime_error(message.toStdString()), status_(status), code_(std::move(code)) {}
    int Status() const { return status_; }
    const QString& Code() const { return code_; }

private:
    int status_;
    QString code_;
};
