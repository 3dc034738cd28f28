// Received datagrams through the frame scanner and the body parser, in both forms; a readable
// body must parse back to the same items after building.
#include "server/link/udp_frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = Wire_To_Text(bytes);
    const TScanned_Frame frame = Scan_Frame(text, QChar(13));
    const QString body = frame.Status == TFrame_Scan::Frame ? frame.Body : text;
    for (const bool link_form : {false, true}) {
        const TParsed_Body parsed = Parse_Body(body, link_form);
        if (parsed.Result == 0 && Calc_Msg_CRC(Comma_Text(parsed.Items)) != parsed.Crc) std::abort();
    }
    // Building and splitting again keeps the items.
    const QStringList items = Split_Comma_Text(body);
    if (Split_Comma_Text(Comma_Text(items)) != items && !items.contains(QString())) std::abort();
    (void)Frame_To_Wire(Udp_Xmt_Str(QLatin1Char('M'), body, QChar(13)));
    return 0;
}
