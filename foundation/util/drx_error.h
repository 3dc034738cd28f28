#pragma once

#include <QString>
#include <stdexcept>

// Base of every error the system raises; carries the text the system reports.
class EDrxError : public std::runtime_error {
public:
    explicit EDrxError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// Text of any exception, as the system writes it into its logs.
inline QString Exception_Text(const std::exception& e)
{
    if (auto* d = dynamic_cast<const EDrxError*>(&e)) return d->Message();
    return QString::fromUtf8(e.what());
}
