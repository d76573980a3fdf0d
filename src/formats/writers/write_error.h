#pragma once

#include <QString>

#include <stdexcept>

namespace vistrel::formats {

// A picture could not be written; the message is for the user.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vistrel::formats
