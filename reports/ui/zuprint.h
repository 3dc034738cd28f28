#pragma once

// The print buttons of the screens: Tzuprint opens the report manager over a query (and an
// optional detail query) of a report type and object; TZuPrint_Stg over a string grid. Both
// are 75x25 with a hand cursor, no caption and the glyph print.bmp of the picture folder (the
// caption "Print" when the file is missing).

#include "reports/manage/rep_manage.h"

#include "foundation/db/query.h"
#include "foundation/widgets/std_controls.h"

#include <QPointer>
#include <QPushButton>
#include <QString>

class Tzuprint : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TDRXQVQuery* ZU_REP_QRY READ ZU_REP_QRY WRITE Set_ZU_REP_QRY)
    Q_PROPERTY(TDRXQVQuery* ZU_REP_QRY_DET READ ZU_REP_QRY_DET WRITE Set_ZU_REP_QRY_DET)
    Q_PROPERTY(QString ZU_REP_TYPE READ ZU_REP_TYPE WRITE Set_ZU_REP_TYPE)
    Q_PROPERTY(int ZU_REP_OBJ_NO READ ZU_REP_OBJ_NO WRITE Set_ZU_REP_OBJ_NO)
public:
    explicit Tzuprint(QWidget* parent = nullptr);

    TDRXQVQuery* ZU_REP_QRY() const { return qry_.data(); }
    void Set_ZU_REP_QRY(TDRXQVQuery* qry) { qry_ = qry; }
    TDRXQVQuery* ZU_REP_QRY_DET() const { return qry_det_.data(); }
    void Set_ZU_REP_QRY_DET(TDRXQVQuery* qry) { qry_det_ = qry; }
    QString ZU_REP_TYPE() const { return rep_type_; }
    void Set_ZU_REP_TYPE(const QString& rep_type) { rep_type_ = rep_type; }
    int ZU_REP_OBJ_NO() const { return obj_no_; }
    void Set_ZU_REP_OBJ_NO(int obj_no) { obj_no_ = obj_no; }

    // The click: the shortcut designer first in the design-key mode ("ZUPRINT"); then the
    // manager over an open query, "Query not Active" over a closed one, "Query not Created"
    // without a query, without a manager or on any error of the opening.
    Q_INVOKABLE void ZU_Print_Click();

private:
    QPointer<TDRXQVQuery> qry_;
    QPointer<TDRXQVQuery> qry_det_;
    QString rep_type_;
    int obj_no_ = 0;
};

class TZuPrint_Stg : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(TStringGrid* ZU_REP_STG READ ZU_REP_STG WRITE Set_ZU_REP_STG)
    Q_PROPERTY(int ZU_REP_OBJ_NO READ ZU_REP_OBJ_NO WRITE Set_ZU_REP_OBJ_NO)
    Q_PROPERTY(QString ZU_REP_STG_Desc READ ZU_REP_STG_Desc WRITE Set_ZU_REP_STG_Desc)
public:
    explicit TZuPrint_Stg(QWidget* parent = nullptr);

    TStringGrid* ZU_REP_STG() const { return stg_.data(); }
    void Set_ZU_REP_STG(TStringGrid* stg) { stg_ = stg; }
    int ZU_REP_OBJ_NO() const { return obj_no_; }
    void Set_ZU_REP_OBJ_NO(int obj_no) { obj_no_ = obj_no; }
    QString ZU_REP_STG_Desc() const { return desc_; }
    void Set_ZU_REP_STG_Desc(const QString& desc) { desc_ = desc; }

    // The manager over the grid's texts: its header items and its rows. Without a grid, a
    // manager or on an error of the opening: "Query not Created".
    void ZU_Print_Stg_Click();

private:
    QPointer<TStringGrid> stg_;
    int obj_no_ = 0;
    QString desc_;
};

// The texts of a string grid: the horizontal header items (empty without one) and every row.
TStg_Values Stg_Values(const TStringGrid& grid);

// Makes the table runtime's print buttons (dictionary/runtime/report_hooks.h) Tzuprints.
void Install_Print_Button_Maker();

// The reports' picture buttons: 75x25, hand cursor, the caption, the glyph kind + ".bmp" of the
// picture folder (when the file is missing none, and the caption without glyph where one is
// given); a Pic_Dir of fewer than 3 characters becomes "C:\vorn\pictures" first, for the
// whole process.
void Setup_Report_Button(QPushButton& button, const QString& kind, const QString& caption,
                         const QString& caption_without_glyph = QString());
