/*
 * Answers whether the current user holds a right or belongs to a group, from two lists that start
 * absent and are filled elsewhere. The right check tries the name first and computes the day's
 * master text only when that fails.
 */
#include "user_rights.h"

#include "foundation/config/ini_config.h"
#include "foundation/db/sql_macros.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

std::optional<QStringList> User_Rights_List;
std::optional<QStringList> User_Groups_List;

QString Get_Master_Right_Code(TDateTime date)
{
    const QString word = Get_Ini(QStringLiteral("GENERAL"), QStringLiteral("MASTER_RIGHT_WORD")).trimmed();
    // The empty result makes Check_User_Right skip its second lookup, so an empty list entry
    // cannot pass as the master text.
    if (word.isEmpty() || word == QLatin1String("*")) return QString();

    int year = 0, month = 0, day = 0;
    Decode_Date(date, year, month, day);
    // Zero padding keeps dates distinct: 2024-01-11 gives "20240111" and 2024-11-01 "20241101",
    // where unpadded both would be "2024111".
    const QString day_text = QStringLiteral("%1%2%3")
                                 .arg(year, 4, 10, QLatin1Char('0'))
                                 .arg(month, 2, 10, QLatin1Char('0'))
                                 .arg(day, 2, 10, QLatin1Char('0'));
    // HMAC-SHA256 of "yyyyMMdd" keyed by the word; its first 8 bytes (big-endian) modulo 10^8.
    const QByteArray mac = QMessageAuthenticationCode::hash(day_text.toUtf8(), word.toUtf8(),
                                                            QCryptographicHash::Sha256);
    quint64 n = 0;
    // The unsigned cast stops a byte from 0x80 up sign-extending and setting all the higher bits
    // of n.
    for (int i = 0; i < 8; ++i) n = (n << 8) | static_cast<quint8>(mac[i]);
    return word + QStringLiteral("%1").arg(n % 100000000ULL, 8, 10, QLatin1Char('0'));
}

bool Check_User_Right(const QString& right_name)
{
    if (Current_User == 0) return true;
    if (!User_Rights_List) return false;
    if (User_Rights_List->contains(right_name, Qt::CaseInsensitive)) return true;
    const QString master = Get_Master_Right_Code(Date());
    return !master.isEmpty() && User_Rights_List->contains(master, Qt::CaseInsensitive);
}

bool Check_User_Group(int group_number)
{
    if (Current_User == 0 || group_number == 0) return true;
    if (!User_Groups_List) return false;
    return User_Groups_List->contains(QString::number(group_number), Qt::CaseInsensitive);
}
