#pragma once

// The range button of the screens: TZUQBF opens the range definition window over a query of an
// owner (type and object number). 75x25 with a hand cursor, caption "QBF" and the glyph qbf.bmp
// of the picture folder (no picture when the file is missing).

#include "foundation/db/query.h"

#include <QPointer>
#include <QPushButton>
#include <QString>

#include <functional>

// What the definition window is opened with: the button's five properties.
struct TQBF_Open_Request {
    TDRXQVQuery* QBF_QRY = nullptr;
    TDRXQVQuery* QBF_QRY_DET = nullptr;
    QString QBF_TYPE{};
    int QBF_OBJ_NO = 0;
    bool QBF_BY_FILTER = false;
};

// Opens the definition window modally for the button that was clicked; the window installs
// it. Until then a click opens nothing. An empty function removes it.
using TQBF_Window_Opener = std::function<void(QWidget* button, const TQBF_Open_Request& request)>;
void Set_QBF_Window_Opener(TQBF_Window_Opener opener);

class TZUQBF : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TDRXQVQuery* ZU_QBF_QRY READ ZU_QBF_QRY WRITE Set_ZU_QBF_QRY)
    Q_PROPERTY(TDRXQVQuery* ZU_QBF_QRY_DET READ ZU_QBF_QRY_DET WRITE Set_ZU_QBF_QRY_DET)
    Q_PROPERTY(QString ZU_QBF_TYPE READ ZU_QBF_TYPE WRITE Set_ZU_QBF_TYPE)
    Q_PROPERTY(int ZU_QBF_OBJ_NO READ ZU_QBF_OBJ_NO WRITE Set_ZU_QBF_OBJ_NO)
    Q_PROPERTY(bool ZU_QBF_BY_FILTER READ ZU_QBF_BY_FILTER WRITE Set_ZU_QBF_BY_FILTER)
public:
    explicit TZUQBF(QWidget* parent = nullptr);

    TDRXQVQuery* ZU_QBF_QRY() const { return qry_.data(); }
    void Set_ZU_QBF_QRY(TDRXQVQuery* qry) { qry_ = qry; }
    TDRXQVQuery* ZU_QBF_QRY_DET() const { return qry_det_.data(); }
    void Set_ZU_QBF_QRY_DET(TDRXQVQuery* qry) { qry_det_ = qry; }
    QString ZU_QBF_TYPE() const { return type_; }
    void Set_ZU_QBF_TYPE(const QString& type) { type_ = type; }
    int ZU_QBF_OBJ_NO() const { return obj_no_; }
    void Set_ZU_QBF_OBJ_NO(int obj_no) { obj_no_ = obj_no; }
    bool ZU_QBF_BY_FILTER() const { return by_filter_; }
    void Set_ZU_QBF_BY_FILTER(bool by_filter) { by_filter_ = by_filter; }

    // The click: the shortcut designer first in the design-key mode ("ZUQBF"); then the
    // definition window over an open query, "Query not active" over a closed one, "Query not
    // Created" without a query or on any error of the opening.
    void ZU_QBF_Click();

private:
    QPointer<TDRXQVQuery> qry_;
    QPointer<TDRXQVQuery> qry_det_;
    QString type_;
    int obj_no_ = 0;
    bool by_filter_ = false;
};

// Makes the table runtime's range buttons (dictionary/runtime/report_hooks.h) TZUQBFs.
void Install_Range_Button_Maker();
