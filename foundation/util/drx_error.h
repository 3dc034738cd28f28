#pragma once

#include <QString>
#include <stdexcept>

// Base of every error the system raises; carries the text the system reports.
class EDrxError : public std::runtime_error {
public:
    explicit EDrxError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }
    // The text a log line shows: the message and what the error knows of the failed operation.
    virtual QString Log_Text() const { return message_; }

private:
    QString message_;
};

// Text of any exception, as the system writes it into its logs.
inline QString Exception_Text(const std::exception& e)
{
    if (auto* d = dynamic_cast<const EDrxError*>(&e)) return d->Message();
    return QString::fromUtf8(e.what());
}

// The values of "Password=" and "PWD=" (any case, also as part of a longer name) replaced by
// "***". A value runs to ";", a quote or the end of the line; "{...}" as one value.
QString Mask_Passwords(const QString& text);

// Exception text for an error log line: with a database error's query and statement,
// passwords masked.
QString Exception_Log_Text(const std::exception& e);

// The same for the exception being handled; only inside a catch block.
QString Current_Exception_Log_Text() noexcept;
