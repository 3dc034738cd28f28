-- Demo rows for ./run.sh: a company, plants 1 and 2 (both communicating: ./run.sh makes their
-- exchange folders), dispatcher 1 with the plant desks 2 and 3 in code table 3208.
INSERT INTO ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_COMPANY_CODE, B_P_ZONE)
    VALUES (100, 'Demo Concrete Ltd.', 'T', 100, 0);
INSERT INTO ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_COMPANY_CODE, B_P_ZONE)
    VALUES (1, 'North plant', 'F', 100, 1);
INSERT INTO ZU_BR_PL (B_P_NUM, B_P_NAME, B_P_IS_COMPANY, B_P_COMPANY_CODE, B_P_ZONE)
    VALUES (2, 'South plant', 'F', 100, 2);

-- Code table 3208: dispatcher destinations (PLANT, MASTER_DISPATCHER, ZONE packed by kind 3208).
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D, TABLEDESCRIPTION)
    VALUES (3208, '', 'TRAN TABLE', 0, 3208, 3208, 'Dispatcher destinations');
-- The grid: the line's code and description, then the three numbers. A line's entry panel: code
-- and description, then the numbers, labels on the left; the default fonts (no font file).
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION, FORMWIDTH, FORMHEIGHT, FORMCOLOR, CODETOP, CODELEFT, CODEHEIGHT,
    CODEWIDTH, CODECFONT, CODELABELTOP, CODELABELLEFT, CODELABELHEIGHT, CODELABELWIDTH, CODECLABELFONT,
    DESCRIPTIONTOP, DESCRIPTIONLEFT, DESCRIPTIONHEIGHT, DESCRIPTIONWIDTH, DESCRIPTIONCFONT, DESCLABELTOP,
    DESCLABELLEFT, DESCLABELHEIGHT, DESCLABELWIDTH, DESCRIPTIONCLABELFONT, CODEGREEDP, DESCRIPTIONGREEDP,
    HEBREW_ENABLED)
    VALUES (3208, 'Dispatcher destinations', 0, 0, 15790320, 8, 140, 21, 60, -1, 10, 10, 17, 120, -1,
    36, 140, 21, 220, -1, 38, 10, 17, 120, -1, 1, 2, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE, GRIDP,
    DATATOP, DATALEFT, DATAWIDTH, DATAHEIGHT, DATACFONT, LABELTOP, LABELLEFT, LABELHEIGHT, LABELWIDTH, LABELCFONT,
    SELECTCFONT, SELECTCLABELFONT) VALUES
    (3208, 1, 'PLANT', 'Plant', 1, 1, 4, 3, 64, 140, 60, 21, -1, 66, 10, 17, 120, -1, -1, -1),
    (3208, 2, 'MASTER_DISPATCHER', 'Master dispatcher', 1, 5, 4, 4, 92, 140, 150, 21, -1, 94, 10, 17, 120, -1, -1, -1),
    (3208, 3, 'ZONE', 'Zone', 1, 9, 4, 5, 120, 140, 60, 21, -1, 122, 10, 17, 120, -1, -1, -1);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES (3208, 1, 'Central dispatch', '0   1   1   ');
-- The desks of the plants under dispatcher 1: its orders go out to plants 1 and 2.
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES (3208, 2, 'North desk', '1   1   1   ');
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES (3208, 3, 'South desk', '2   1   2   ');

-- Code table 3214: pouring methods (SETUP_TIME seconds, UNIT_POURING_TIME seconds per unit).
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D, TABLEDESCRIPTION)
    VALUES (3214, '', 'TRAN TABLE', 0, 3214, 3214, 'Pouring methods');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES (3214, 'Pouring methods');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE, GRIDP)
    VALUES (3214, 1, 'SETUP_TIME', 1, 1, 4, 1);
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE, GRIDP)
    VALUES (3214, 2, 'UNIT_POURING_TIME', 1, 5, 4, 2);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES (3214, 0, 'Chute', '600 60  ');

-- Code table 2: tax codes (the open-ticket debit of a customer adds the tax of its tickets' VAT
-- code, SHD_EXTRA_FACTOR div 1000). Line 0 also names the item tax group table of all codes
-- (none here). RATE is the percentage x 10000: code 1 is 17 % VAT, code 0 no tax.
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D, TABLEDESCRIPTION)
    VALUES (2, '', 'TRAN TABLE', 0, 2, 2, 'Tax codes');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES (2, 'Tax codes');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE, GRIDP) VALUES
    (2, 1, 'ITEMS_TAX_TABLE', 1, 1, 4, 1), (2, 2, 'RATE', 1, 5, 7, 2), (2, 3, 'RATE1', 1, 12, 7, 3),
    (2, 4, 'RATE2', 1, 19, 7, 4), (2, 5, 'RATE3', 1, 26, 7, 5), (2, 6, 'TAX_DESC', 4, 33, 10, 6),
    (2, 7, 'TAX_DESC1', 4, 43, 10, 7), (2, 8, 'TAX_DESC2', 4, 53, 10, 8), (2, 9, 'TAX_DESC3', 4, 63, 10, 9),
    (2, 10, 'TAX1_OVER_TAX', 8, 73, 1, 10), (2, 11, 'TAX2_OVER_TAX', 8, 74, 1, 11),
    (2, 12, 'TAX2_OVER_TAX1', 8, 75, 1, 12), (2, 13, 'TAX3_OVER_TAX', 8, 76, 1, 13),
    (2, 14, 'TAX3_OVER_TAX1', 8, 77, 1, 14), (2, 15, 'TAX3_OVER_TAX2', 8, 78, 1, 15);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES
    (2, 0, 'No tax', printf('%-4d%-7d%-7d%-7d%-7d%-10s%-10s%-10s%-10s%s', 0, 0, 0, 0, 0, '', '', '', '', 'FFFFFF')),
    (2, 1, 'VAT 17 %', printf('%-4d%-7d%-7d%-7d%-7d%-10s%-10s%-10s%-10s%s', 0, 170000, 0, 0, 0, 'VAT', '', '', '',
    'FFFFFF'));

-- Automatic dispatch at plant 1 (times relative to when the file is loaded; day numbers as
-- the system keeps them): a batch unit of 120 per hour, two free trucks of dispatcher 1, and
-- two orders in mode 'A' whose active orders fall due within minutes.
INSERT INTO ZU_BATCH_UNITS (BTU_PLANT, BTU_NUMBER, BTU_LOAD_TIME, BTU_UNIT_BATCH_TIME, BTU_SETUP_TIME_FOR_LOAD,
    BTU_PROD_QNT_PER_HOUR) VALUES (1, 1, 60, 30, 60, 120);
INSERT INTO ZU_TRUCKS (TRU_ID, TRU_NO, TRU_NET_QNT) VALUES (11, '101', 10);
INSERT INTO ZU_TRUCKS (TRU_ID, TRU_NO, TRU_NET_QNT) VALUES (12, '102', 10);
-- A hired truck of transporter 1, outside the work plan: it carries the finished load 5001.
INSERT INTO ZU_TRUCKS (TRU_ID, TRU_NO, TRU_NET_QNT, TRU_OWNER) VALUES (13, '103', 10, 1);
INSERT INTO ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_DISPATCHER, TWP_PLANT, TWP_ORDER_PLANT,
    TWP_ORDER_NUMBER, TWP_TRANSPORTER, TWP_DRIVER_CODE, TWP_DRIVER_NAME, TWP_GPS_CODE, TWP_LAST_RETURN)
    VALUES (11, 0, 0, 1, 1, 0, 0, 1, 1, 'Driver one', 0, julianday('now', 'localtime') - 2415018.5 - 0.05);
INSERT INTO ZU_TRC_WORK_PLAN (TWP_TRUCK_ID, TWP_SERIAL, TWP_STATUS, TWP_DISPATCHER, TWP_PLANT, TWP_ORDER_PLANT,
    TWP_ORDER_NUMBER, TWP_TRANSPORTER, TWP_DRIVER_CODE, TWP_DRIVER_NAME, TWP_GPS_CODE, TWP_LAST_RETURN)
    VALUES (12, 0, 0, 1, 1, 0, 0, 1, 2, 'Driver two', 0, julianday('now', 'localtime') - 2415018.5 - 0.04);
INSERT INTO ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CREATE_DATE, COR_REQ_DATE, COR_REQ_PLANT, COR_WALKIN_BRANCH,
    COR_CUST_CODE, COR_SITE, COR_DESTINATION, COR_ITEM, COR_PROD_ITEM, COR_QNT, COR_QNT_SUPP, COR_PROD_QTY,
    COR_CURR_QNT, COR_FREQ, COR_PRIORITY, COR_ACTIVE, COR_DISPATCHER, COR_AUTO_DISPATCH_MODE)
    VALUES (1, 1001, julianday('now', 'localtime') - 2415018.5, julianday('now', 'localtime') - 2415018.5 + 0.03,
    1, 0, 100, 1, 1, '30MPA', '30MPA', 30, 0, 30, 30, 15, 1, 'T', 1, 'A');
INSERT INTO ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CREATE_DATE, COR_REQ_DATE, COR_REQ_PLANT, COR_WALKIN_BRANCH,
    COR_CUST_CODE, COR_SITE, COR_DESTINATION, COR_ITEM, COR_PROD_ITEM, COR_QNT, COR_QNT_SUPP, COR_PROD_QTY,
    COR_CURR_QNT, COR_FREQ, COR_PRIORITY, COR_ACTIVE, COR_DISPATCHER, COR_AUTO_DISPATCH_MODE)
    VALUES (1, 1002, julianday('now', 'localtime') - 2415018.5, julianday('now', 'localtime') - 2415018.5 + 0.035,
    1, 0, 100, 1, 1, '40MPA', '40MPA', 20, 0, 20, 20, 20, 2, 'T', 1, 'A');
INSERT INTO ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_DISPATCHER, ACO_REQ_DATE, ACO_REQ_PLANT, ACO_LAST_SUPP,
    ACO_NEXT_SUPP_REQ, ACO_CALC_PRIORITY, ACO_ACTIVE)
    VALUES (1, 1001, 1, julianday('now', 'localtime') - 2415018.5 + 0.03, 1, 0,
    julianday('now', 'localtime') - 2415018.5 + 0.0007, 100, 'F');
INSERT INTO ZU_ACTIVE_ORDER (ACO_PLANT, ACO_NUMBER, ACO_DISPATCHER, ACO_REQ_DATE, ACO_REQ_PLANT, ACO_LAST_SUPP,
    ACO_NEXT_SUPP_REQ, ACO_CALC_PRIORITY, ACO_ACTIVE)
    VALUES (1, 1002, 1, julianday('now', 'localtime') - 2415018.5 + 0.035, 1, 0,
    julianday('now', 'localtime') - 2415018.5 + 0.002, 200, 'F');

-- A load of 8 on order 1001 that plant 1 has finished (temporary ticket 1/5001 in the hired truck
-- 103 of transporter 1): the ticket run turns it into delivery ticket 5001 and adds it to the
-- order's totals.
INSERT INTO ZU_SHD_TEMP (SDT_DISPATCHER, SDT_DATE, SDT_SHD_PLANT, SDT_SHD_NUM, SDT_SHD_CREATED, SDT_REQ_DATE,
    SDT_PHYSICAL_NUM, SDT_REQ_PLANT, SDT_ORDER_PLANT, SDT_ORDER_NO, SDT_CUST_CODE, SDT_WALKIN_CUST_BR, SDT_SITE,
    SDT_DEST_NUM, SDT_ITEM, SDT_ITEM_PROD, SDT_QNT, SDT_QNT_PROD, SDT_TRUCK_ID, SDT_TRUCK_NO, SDT_TRANSPORTER,
    SDT_REQ_BATCH_TERMINAL, SDT_RET_PLANT_NUM, SDT_REMARK)
    VALUES (1, 1, 1, 5001, 'F', julianday('now', 'localtime') - 2415018.5 - 0.01, 0, 1, 1, 1001, 100, 0, 1, 1,
    '30MPA', '30MPA', 8, 8, 13, '103', 1, 1, 1, 'Demo load');

-- Plant exchange: transfer definitions 101 (a customer, parameter the code) and 102 (an order,
-- parameters plant and number) that the INI names for the exchange job; table definitions 1101
-- and 1102 with their SQL and fields (no labels: the elements are named by the field names).
-- Definition 1101 has object type 11 (customers), whose main grid kind is the definition's own
-- field kind -1101: the range windows offer its fields through it.
INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, ASCII_DEF_DESC, TABLE_NAME, TBL_DEF_NUMBER, FILE_NAME, OS_OPER_BEFORE,
    OS_OPER_AFTER) VALUES (101, 'Customer to the plants', 'ZU_SUP_CUS', 1101, '', 0, 0);
INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, ASCII_DEF_DESC, TABLE_NAME, TBL_DEF_NUMBER, FILE_NAME, OS_OPER_BEFORE,
    OS_OPER_AFTER) VALUES (102, 'Order to the plants', 'ZU_ORDERS', 1102, '', 0, 0);
-- Customers received as text (definition 7, ";" delimited, keyed by the code): a file IMP7.TXT in
-- run/comm/RCV adds or updates the customers it lists (code, name, payment term).
INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, ASCII_DEF_DESC, TABLE_NAME, TBL_DEF_NUMBER, FILE_NAME, DELIMITED, DELIMITER,
    END_OF_LINE, DELETE_FILE_AFTER_INPUT, OS_OPER_BEFORE, OS_OPER_AFTER)
    VALUES (7, 'Customers from text', 'ZU_SUP_CUS', 0, '', 'T', ';', 0, 'F', 0, 0);
INSERT INTO ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, AFD_INDEX, SELECT_TYPE)
    VALUES (7, 1, 'SUPPLIER_CUSTOMER_CODE', 1, 1, 'T', 0);
INSERT INTO ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, AFD_INDEX, SELECT_TYPE)
    VALUES (7, 2, 'NAME', 2, 4, 'F', 0);
INSERT INTO ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, AFD_INDEX, SELECT_TYPE)
    VALUES (7, 3, 'CST_PAYMENT_TERM', 3, 1, 'F', 0);
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D,
    TBL_SQL, TABLEDESCRIPTION, TBD_RT_VIEW_GRP)
    VALUES (1101, 'ZU_SUP_CUS', 11, 'SQL TABLE', 0, 0, 0, 'ZU_SUP_CUS', 'Customer export', 0);
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D,
    TBL_SQL, TABLEDESCRIPTION, TBD_RT_VIEW_GRP)
    VALUES (1102, 'ZU_ORDERS', 13, 'SQL TABLE', 0, 0, 0, 'ZU_ORDERS', 'Order export', 0);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA)
    VALUES (1101, 1, '', 'select * from ZU_SUP_CUS where SUPPLIER_CUSTOMER_CODE = [&0]');
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA)
    VALUES (1102, 1, '', 'select * from ZU_ORDERS where COR_PLANT = [&0] and COR_NUMBER = [&1]');
-- The order export's two parameters, asked on the desktop when a caller has neither: the plant
-- (1 by default) and the order number, both whole numbers.
INSERT INTO ZU_TBL_PARAM (TBP_TBL_NO, TBP_PARAM_NO, TBP_LABEL, TBP_DEFAULT, TBP_PARAM_TYPE) VALUES
    (1102, 0, 'Plant', '1', 1),
    (1102, 1, 'Order', '', 1);
INSERT INTO ZU_OBJECT_TYPES (OBJECT_TYPE, OBJECT_NAME) VALUES (11, 'Customers');
-- Definition 1102 has object type 13 (orders), whose main grid kind is its field kind -1102: the
-- table view shows the orders through it.
INSERT INTO ZU_OBJECT_TYPES (OBJECT_TYPE, OBJECT_NAME) VALUES (13, 'Orders');
INSERT INTO ZU_OBJ_INPUT_DEF (OBJECT_TYPE_9001, MAIN_CODE, DATA_TYPE, DATA_INPUT_DEF_CODE, DATA_INPUT_DEF_CODE_G,
    DATA_INPUT_DEF_CODE_D, SINGLE_MULTIPLE, DESCPRIPTION) VALUES (13, 1, 0, 0, -1102, 0, 'T', 'Orders');
INSERT INTO ZU_OBJ_INPUT_DEF (OBJECT_TYPE_9001, MAIN_CODE, DATA_TYPE, DATA_INPUT_DEF_CODE, DATA_INPUT_DEF_CODE_G,
    DATA_INPUT_DEF_CODE_D, SINGLE_MULTIPLE, DESCPRIPTION) VALUES (11, 1, 0, 0, -1101, 0, 'T', 'Customer');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES (-1101, 'Customer export fields');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES (-1102, 'Order export fields');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1101, 1, 'SUPPLIER_CUSTOMER_CODE', '', 1, 0, 1, 'T');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1101, 2, 'NAME', '', 4, 0, 2, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1101, 3, 'CUSTOMERS_STATUS', '', 1, 0, 3, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1101, 4, 'CST_PAYMENT_TERM', '', 1, 0, 4, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1101, 5, 'MAXIMUM_CREDIT', '', 2, 0, 5, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 1, 'COR_PLANT', '', 1, 0, 1, 'T');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 2, 'COR_NUMBER', '', 1, 0, 2, 'T');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 3, 'COR_REQ_DATE', '', 10, 0, 3, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 4, 'COR_REQ_PLANT', '', 1, 0, 4, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 5, 'COR_CUST_CODE', '', 1, 0, 5, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 6, 'COR_SITE', '', 1, 0, 6, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 7, 'COR_ITEM', '', 4, 0, 7, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 8, 'COR_QNT', '', 2, 0, 8, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY)
    VALUES (-1102, 9, 'COR_DISPATCHER', '', 1, 0, 9, 'F');
-- Two priced fields of the order: the item price under the order's contract (402; contract 0 becomes
-- plant 1's walk-in list, which is not set, so the site's contract 1 prices it: 320.00) and the
-- transport price per unit of an average load of 9 (404 through contract 1, named since 404 needs
-- one, to transport contract 1; site 1 lies 25 from plant 1: (9 x 15.00 + 9 x 25 x 0.20) / 9 = 20.00).
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY,
    LOOKUP_SQL_1) VALUES (-1102, 10, 'CONTRACT_PRICE', '', 402, 0, 10, 'F',
    'COR_ITEM,COR_PLANT,[0],COR_CUST_CODE,COR_WALKIN_BRANCH,COR_SITE,COR_REQ_DATE,');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY,
    LOOKUP_SQL_1) VALUES (-1102, 11, 'TRANSPORT_PRICE', '', 404, 0, 11, 'F',
    'COR_ITEM,COR_PLANT,[1],COR_CUST_CODE,COR_WALKIN_BRANCH,COR_SITE,COR_DESTINATION,[1],COR_REQ_DATE,');
-- The unit cost of the order's mix at its plant (401, the plant's book: 30MPA in book 7 costs 273.00
-- per m3; the demo has no technical additions).
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, GRIDP, IS_KEY,
    LOOKUP_SQL_1) VALUES (-1102, 12, 'MIX_COST', '', 401, 0, 12, 'F', 'COR_ITEM,COR_PLANT,[0],COR_REQ_DATE,');
-- Their columns in the table view are wide enough for the field names (the export reads no widths).
UPDATE ZUKNFLDDEF SET DATAWIDTH = 130 WHERE KINDID = -1102;

-- Customer 100, the customer of the demo orders, marked for sending (CST_XMT_STATUS 0) and related
-- to plants 1 and 2 for all its sites; order 1/1003 of dispatcher 1 for tomorrow, changed by this
-- server (COR_UPDATE_CENTER 'G'): it goes to the plants of the desks under dispatcher 1. The exchange
-- job writes C100.XML and O1_1003.XML into run/comm/P1/XMT and run/comm/P2/XMT. The row was changed
-- today at 09:30, so the blocking of inactive customers leaves it.
INSERT INTO ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CUSTOMERS_STATUS, CST_PAYMENT_TERM, CST_XMT_STATUS, CUSTOMER,
    INTERNAL_EXTERNAL, SUPPLIER, DEBIT_SHIPING_DOCUMENTS, DEBIT_INVOICE_RECEIPT, DEBIT_DUE_BALANCE,
    DEBIT_DELAYED_CHEQUE, MAXIMUM_CREDIT, LAST_MODIFICATION_DATE)
    VALUES (100, 'Demo Builders', 0, 30, 0, 'T', 'F', 'F', 0, 0, 0, 0, 50000,
    julianday('now', 'localtime', 'start of day') - 2415018.5 + 9.5 / 24);
-- Two more customers for the customer screens, already sent to the plants (CST_XMT_STATUS -1, so the
-- exchange job leaves them): 101 under credit watch (status 1), 102 active and a supplier as well.
INSERT INTO ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CUSTOMERS_STATUS, CST_PAYMENT_TERM, CST_XMT_STATUS, CUSTOMER,
    INTERNAL_EXTERNAL, SUPPLIER, DEBIT_SHIPING_DOCUMENTS, DEBIT_INVOICE_RECEIPT, DEBIT_DUE_BALANCE,
    DEBIT_DELAYED_CHEQUE, MAXIMUM_CREDIT) VALUES
    (101, 'Demo Paving', 1, 30, -1, 'T', 'F', 'F', 0, 0, 0, 0, 20000),
    (102, 'Demo Precast', 0, 60, -1, 'T', 'F', 'T', 0, 0, 0, 0, 80000);
INSERT INTO ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM)
    VALUES (0, 100, -1, 0, 1);
INSERT INTO ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM)
    VALUES (0, 100, -1, 0, 2);
INSERT INTO ZU_ORDERS (COR_PLANT, COR_NUMBER, COR_CREATE_DATE, COR_REQ_DATE, COR_REQ_PLANT, COR_WALKIN_BRANCH,
    COR_CUST_CODE, COR_SITE, COR_DESTINATION, COR_ITEM, COR_PROD_ITEM, COR_QNT, COR_QNT_SUPP, COR_PROD_QTY,
    COR_CURR_QNT, COR_FREQ, COR_PRIORITY, COR_ACTIVE, COR_UPDATE_CENTER, COR_DISPATCHER)
    VALUES (1, 1003, julianday('now', 'localtime') - 2415018.5, julianday('now', 'localtime', 'start of day') - 2415018.5
    + 1 + 7.0 / 24, 2, 0, 100, 1, 1, '30MPA', '30MPA', 45.5, 0, 45.5, 45.5, 20, 3, 'T', 'G', 1);

-- Site 1 of customer 100 (the site of its orders) with contract 1 and VAT code 1; the contract's
-- price list (version 1, dated 2024-01-01, so it prices every later ticket) prices the demo items
-- for all plants. Both are marked as sent, so the exchange job leaves them alone. Delivery ticket
-- 5001 is priced under it: 8 x 320.00, SHD_EXTRA_FACTOR 1030 (VAT code 1, the customer's payment
-- term 30); ticket 5002 of demo/plant_files/S5002.XML: 7.5 x 320.00. The contract charges
-- transport by transport contract 1.
-- The demo items: not weighed, priced per unit, without an item tax group (ITM_TAX_CODE 0, so a
-- ticket's value carries the full tax of its VAT code in the customer's debit).
INSERT INTO ZU_ITEMS (ITEM_CODE, DESCRIPTION, ITM_TAX_CODE, ITM_WEIGH_ON_ENTRY, ITM_WEIGH_ON_EXIT, ITM_PRC_CALC,
    ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC, ITM_TRNS_GRP_T, ITM_TRNS_GRP_C) VALUES
    ('30MPA', 'Concrete 30 MPa', 0, 'F', 'F', 0, '', 0, 0, 0),
    ('40MPA', 'Concrete 40 MPa', 0, 'F', 'F', 0, '', 0, 0, 0);
INSERT INTO ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_DESCRIPTION, SITE_XMT_STATUS,
    SITE_CONTRACT, SITE_VAT_CODE) VALUES (0, 100, 1, 'Demo site', -1, 1, 1);
INSERT INTO ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS, CTR_AUTO_INDEX, CTR_TRANS_CONT,
    CTR_BASE_CONT, CTR_INDEX_TYPE, CTR_INDEX_PERCENT, CTR_PAYMENT_TERMS) VALUES (1, 0, 100, -1, 'F', 1, 0, 0, 0, 0);
INSERT INTO ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE,
    PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, PRC_INDEX_PERCENT)
    VALUES (1, 1, julianday('2024-01-01') - 2415018.5, 0, '30MPA', 320, 0, 0, 0, 0, 0, 0);
INSERT INTO ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE,
    PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, PRC_INDEX_PERCENT)
    VALUES (1, 1, julianday('2024-01-01') - 2415018.5, 0, '40MPA', 345, 0, 0, 0, 0, 0, 0);

-- Transport contract 1 (dated 2024-01-01): one line for every plant, item group and truck type,
-- priced by the band of the distance (limits 10, 20, 30). Site 1 lies 25 from plant 1 (no trip
-- time of its own), so ticket 5001 is charged in the second range band: 8 x 15.00 + 8 x 25 x 0.20
-- = 160.00 (SHD_TRANS_PRICE 16000, SHD_CUST_DIST 25); ticket 5002 7.5 x 15.00 + 7.5 x 25 x 0.20
-- = 150.00.
INSERT INTO ZU_TRANS_CONT (TRC_NUMBER, TRC_DESCRIPTION, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT,
    TRC_DIST_1, TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) VALUES (1, 'Demo transport', 1, 0, 0, 10, 20, 30, 0);
INSERT INTO ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, TRCL_TRUCK_TYPE,
    TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, TRCL_BASE_COST_F, TRCL_RNG1_COST_D,
    TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, TRCL_RNG3_COST_D,
    TRCL_RNG3_COST_U, TRCL_RNG3_COST_F, TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST)
    VALUES (1, 1, julianday('2024-01-01') - 2415018.5, 0, 0, 0, 0, -1, 10, 0.1, 0, 12,
    0.15, 0, 15, 0.2, 0, 18, 0.25, 0, 0, 0, 0);
INSERT INTO ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM, SID_DIST_CUST,
    SID_DIST_CARRIER, SID_ACTUAL_DIST, SID_TRIP_TIME, SID_TRIP_TIME_FROM_DEST) VALUES (0, 100, 1, 1, 1, 25, 25, 25, 0, 0);

-- Supplier docket 1/7001 of demo/plant_files/D1_1_7001.XML: supplier 200 delivers 25 of CEM1 to
-- plant 1 (dated 2024-06-01) in truck 201 of transporter 300. The supplier's site 5 names no
-- contract, so its account's contract 2 prices the line: 25 x 450.00 (SPDL_COST 1125000, SPD_COST
-- 11250). The truck names no transport contract, so the transporter's contract 3 gives transport
-- contract 2 (the band rates of transport contract 1); site 5 lies 25 from plant 1 by carrier:
-- 25 x 15.00 + 25 x 25 x 0.20 = 500.00 (SPD_TRAN_COST 500). The docket and its line wait for the
-- invoices of company 100: the transporter's 300 and the supplier's 200. Since the file's date is
-- fixed, these rows are dated 2020-01-01; the accounts, contracts and the site are marked as sent,
-- so the exchange job leaves them alone.
INSERT INTO ZU_SUP_CUS (SUPPLIER_CUSTOMER_CODE, NAME, CUSTOMERS_STATUS, CST_PAYMENT_TERM, CST_XMT_STATUS, CUSTOMER,
    INTERNAL_EXTERNAL, SUPPLIER, DEBIT_SHIPING_DOCUMENTS, DEBIT_INVOICE_RECEIPT, DEBIT_DUE_BALANCE,
    DEBIT_DELAYED_CHEQUE, MAXIMUM_CREDIT, BA_CONTRACT_NUMBER, MAIN_CUSTOMER_CODE) VALUES
    (200, 'Demo Cement Works', 0, 30, -1, 'F', 'F', 'T', 0, 0, 0, 0, 0, 2, 0),
    (300, 'Demo Haulage', 0, 30, -1, 'F', 'F', 'T', 0, 0, 0, 0, 0, 3, 0);
INSERT INTO ZU_SITES (SITE_ACC_BRANCH, SITE_ACCOUNT_NO, SITE_NUMBER, SITE_DESCRIPTION, SITE_XMT_STATUS,
    SITE_CONTRACT, SITE_VAT_CODE) VALUES (0, 200, 5, 'Cement works', -1, 0, 0);
INSERT INTO ZU_SITE_DISTANCE (SID_CUST_BRANCH, SID_CUST, SID_SITE_NUM, SID_DEST_NUM, SID_PLANT_NUM, SID_DIST_CUST,
    SID_DIST_CARRIER, SID_ACTUAL_DIST, SID_TRIP_TIME, SID_TRIP_TIME_FROM_DEST) VALUES (0, 200, 5, 0, 1, 25, 25, 25, 0, 0);
INSERT INTO ZU_ITEMS (ITEM_CODE, DESCRIPTION, ITM_TAX_CODE, ITM_WEIGH_ON_ENTRY, ITM_WEIGH_ON_EXIT, ITM_PRC_CALC,
    ITM_BASE_ITEM_PRC, ITM_BASE_ITEM_QNT_PRC, ITM_TRNS_GRP_T, ITM_TRNS_GRP_C) VALUES
    ('CEM1', 'Cement', 0, 'F', 'F', 0, '', 0, 0, 0);
INSERT INTO ZU_CONTRACTS (CTR_NUMBER, CTR_BRANCH, CTR_CUSTOMER, CTR_XMT_STATUS, CTR_AUTO_INDEX, CTR_TRANS_CONT,
    CTR_BASE_CONT, CTR_INDEX_TYPE, CTR_INDEX_PERCENT, CTR_PAYMENT_TERMS) VALUES
    (2, 0, 200, -1, 'F', 0, 0, 0, 0, 0),
    (3, 0, 300, -1, 'F', 2, 0, 0, 0, 0);
INSERT INTO ZU_PRICE_LIST (PRC_NUMBER, PRC_VER, PRC_DATE, PRC_BRANCH, PRC_ITEM, PRC_ITEM_PRICE,
    PRC_ITEM_DISCOUNT_TYPE, PRC_ITEM_DISCOUNT, PRC_BASE_CONT, PRC_PAYMENT_TERMS, PRC_INDEX, PRC_INDEX_PERCENT)
    VALUES (2, 1, julianday('2020-01-01') - 2415018.5, 0, 'CEM1', 450, 0, 0, 0, 0, 0, 0);
-- Truck 201 of transporter 300 (a cement tanker), without a transport contract of its own.
INSERT INTO ZU_TRUCKS (TRU_ID, TRU_NO, TRU_NET_QNT, TRU_OWNER, TRU_TYPE, TRU_TRANS_CONT) VALUES (21, '201', 25, 300, 0, 0);
INSERT INTO ZU_TRANS_CONT (TRC_NUMBER, TRC_DESCRIPTION, TRC_CALC_MODE, TRC_INDEX_TYPE, TRC_INDEX_PERCENT,
    TRC_DIST_1, TRC_DIST_2, TRC_DIST_3, TRC_ACCOUNT_NO) VALUES (2, 'Demo haulage', 1, 0, 0, 10, 20, 30, 0);
INSERT INTO ZU_TRANS_CONT_LNS (TRCL_NUMBER, TRCL_VER, TRCL_DATE, TRCL_PLANT, TRCL_ITEM_GRP, TRCL_TRUCK_TYPE,
    TRCL_MIN_QNT, TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, TRCL_BASE_COST_F, TRCL_RNG1_COST_D,
    TRCL_RNG1_COST_U, TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, TRCL_RNG3_COST_D,
    TRCL_RNG3_COST_U, TRCL_RNG3_COST_F, TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST)
    SELECT 2, TRCL_VER, julianday('2020-01-01') - 2415018.5, TRCL_PLANT, TRCL_ITEM_GRP, TRCL_TRUCK_TYPE, TRCL_MIN_QNT,
    TRCL_PARTIAL_TRAN_COST, TRCL_BASE_COST_D, TRCL_BASE_COST_U, TRCL_BASE_COST_F, TRCL_RNG1_COST_D, TRCL_RNG1_COST_U,
    TRCL_RNG1_COST_F, TRCL_RNG2_COST_D, TRCL_RNG2_COST_U, TRCL_RNG2_COST_F, TRCL_RNG3_COST_D, TRCL_RNG3_COST_U,
    TRCL_RNG3_COST_F, TRCL_WAIT_BASE, TRCL_WAIT_UNIT, TRCL_WAIT_COST FROM ZU_TRANS_CONT_LNS WHERE TRCL_NUMBER = 1;

-- Plant 1's batch book 7 and the general mix of 30MPA in it (active 30 days ago): per m3
-- cement 300 kg, ash 100, water 180, sand 800, gravel 1000 and plasticizer 1 % of cement and
-- ash. Cement costs 400 per t plus plant 1's 20, ash its default 150 per t, sand 50 and gravel
-- 60 per t, plasticizer 8 per kg, water nothing: 273.00 per m3.
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D, TABLEDESCRIPTION) VALUES
    (301, '', 'TRAN TABLE', 0, 301, 301, 'Units of measure'),
    (3401, '', 'TRAN TABLE', 0, 3401, 3401, 'Raw-material groups'),
    (3411, '', 'TRAN TABLE', 0, 3411, 3411, 'Related raw-material groups');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES
    (301, 'Units of measure'), (3401, 'Raw-material groups'), (3411, 'Related raw-material groups');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE, GRIDP) VALUES
    (301, 1, 'ABBR', 4, 1, 6, 1), (301, 2, 'RATIO_MUL', 1, 7, 6, 2), (301, 3, 'RATIO_DIV', 1, 13, 6, 3),
    (301, 4, 'DISPLAY_WEIGH_UNIT', 1, 19, 4, 4), (301, 5, 'DENSITY_VOLUME_UNIT', 1, 23, 4, 5),
    (301, 6, 'DENSITY_WEIGH_UNIT', 1, 27, 4, 6), (301, 7, 'IS_VOLUME_UNIT', 8, 31, 1, 7),
    (301, 8, 'DENSITY_FACTOR', 2, 32, 6, 8),
    (3401, 1, 'TYPE', 4, 1, 10, 1),
    (3411, 1, 'RM_1', 1, 1, 6, 1), (3411, 2, 'RM_2', 1, 7, 6, 2), (3411, 3, 'RM_3', 1, 13, 6, 3),
    (3411, 4, 'RM_4', 1, 19, 6, 4), (3411, 5, 'RM_5', 1, 25, 6, 5), (3411, 6, 'RM_6', 1, 31, 6, 6),
    (3411, 7, 'RM_7', 1, 37, 6, 7), (3411, 8, 'RM_8', 1, 43, 6, 8), (3411, 9, 'RM_9', 1, 49, 6, 9);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES
    (301, 1, 'kg', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s%-6s', 'kg', 1, 1, 1, 4, 1, 'F', '0')),
    (301, 2, 't', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s%-6s', 't', 1000, 1, 0, 0, 0, 'F', '0')),
    (301, 3, 'm3', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s%-6s', 'm3', 1000, 1, 1, 0, 0, 'T', '0')),
    (301, 4, 'l', printf('%-6s%-6d%-6d%-4d%-4d%-4d%s%-6s', 'l', 1, 1, 0, 0, 0, 'T', '0')),
    (3401, 1, 'Cement', printf('%-10s', 'C')), (3401, 2, 'Ash', printf('%-10s', 'P')),
    (3401, 3, 'Water', printf('%-10s', 'W')), (3401, 4, 'Aggregates', printf('%-10s', 'A')),
    (3401, 5, 'Admixtures', printf('%-10s', 'X')),
    (3411, 1, 'Binders', printf('%-6d%-6d%-6d%-6d%-6d%-6d%-6d%-6d%-6d', 0, 0, 0, 0, 0, 0, 0, 0, 0));
UPDATE ZU_ITEMS SET ITM_UNIT_CODE = 3 WHERE ITEM_CODE IN ('30MPA', '40MPA');
INSERT INTO ZU_RAW_MAT (RM_CODE, RM_DESCRIPTION, RM_USAGE_FACTOR_M, RM_USAGE_FACTOR_D, RM_STOCK_UNIT, RM_USAGE_UNIT,
    RM_LINKED_RM_CODE, RM_MIX_UNIT, RM_GROUP, RM_RELATIVE_GRP, RM_REPLACE, RM_MODIF_GRP, RM_RELATIVE_MAT_GRP,
    RM_RELATIVE_M, RM_RELATIVE_D) VALUES
    (10, 'Cement', 1, 1000, 2, 1, 0, 1, 1, 1, 0, 1, 0, 0, 0),
    (20, 'Fly ash', 1, 1000, 2, 1, 0, 1, 2, 1, 0, 2, 0, 0, 0),
    (30, 'Water', 0, 0, 1, 1, 0, 1, 3, 0, 0, 3, 0, 0, 0),
    (40, 'Sand', 0, 0, 2, 1, 0, 1, 4, 0, 0, 4, 0, 0, 0),
    (50, 'Gravel', 0, 0, 2, 1, 0, 1, 4, 0, 0, 4, 0, 0, 0),
    (60, 'Plasticizer', 0, 0, 1, 1, 0, 1, 5, 0, 0, 5, 1, 1, 100);
INSERT INTO ZU_BATCH_BOOKS (BBK_NO, BBK_GRADE_TYPE) VALUES (7, 0);
INSERT INTO ZU_PLANT_BOOKS (PLB_PLANT, PLB_PERIOD_START, PLB_BATCH_BOOK_NO)
    VALUES (1, julianday('2020-01-01') - 2415018.5, 7);
INSERT INTO ZU_BBK_MIX_TICKETS (BBM_BOOK_NO, BBM_CUST_CODE, BBM_SITE_NUMBER, BBM_ITEM_CODE, BBM_PLANT, BBM_BATCH_UNIT,
    BBM_VER_NO, BBM_ACTIVE_DATE, BBM_WEIGH_ORDER, BBM_DISCHARGE_TYPE, BBM_BASE_ITEM, BBM_GRD_SPEC)
    VALUES (7, 0, 0, '30MPA', 0, 0, 1, julianday('now', '-30 days') - 2415018.5, 0, 0, '', 0);
INSERT INTO ZU_BBK_MIX_COMP (BBC_BOOK_NO, BBC_CUST_CODE, BBC_SITE_NUMBER, BBC_ITEM_CODE, BBC_PLANT, BBC_BATCH_UNIT,
    BBC_VER_NO, BBC_RM_CODE, BBC_QNT, BBC_MAX_DIFF_UP, BBC_MAX_DIFF_DOWN, BBC_MOD_BOOK) VALUES
    (7, 0, 0, '30MPA', 0, 0, 1, 10, 300, 3, 2, 0), (7, 0, 0, '30MPA', 0, 0, 1, 20, 100, 0, 0, 0),
    (7, 0, 0, '30MPA', 0, 0, 1, 30, 180, 0, 0, 0), (7, 0, 0, '30MPA', 0, 0, 1, 40, 800, 0, 0, 0),
    (7, 0, 0, '30MPA', 0, 0, 1, 50, 1000, 0, 0, 0), (7, 0, 0, '30MPA', 0, 0, 1, 60, 1, 0, 0, 0);
INSERT INTO ZU_BBK_RAW_SRC (BBS_BOOK_NO, BBS_RAW_MAT_CODE, BBS_DEFAULT_PRICE, BBS_SUPP_CODE, BBS_PLANT_CODE) VALUES
    (7, 10, 0, 200, 1), (7, 20, 150, 200, 1), (7, 40, 0, 200, 1), (7, 50, 0, 200, 1), (7, 60, 0, 200, 1);
INSERT INTO ZU_RAW_PRICE (RMP_SUPP_CODE, RMP_SUPP_PLANT, RMP_RAW_MAT_CODE, RMP_PLANT, RMP_DATE, RMP_PRICE) VALUES
    (200, 1, 10, 0, julianday('2024-01-01') - 2415018.5, 400), (200, 1, 10, 1, julianday('2024-01-01') - 2415018.5, 20),
    (200, 1, 40, 0, julianday('2024-01-01') - 2415018.5, 50), (200, 1, 50, 0, julianday('2024-01-01') - 2415018.5, 60),
    (200, 1, 60, 0, julianday('2024-01-01') - 2415018.5, 8);

-- Delivery-ticket printing: site type 0 (every demo site) prints in format 1 (code table 3209,
-- no print-format selection rows); format 1 (code table 121) feeds the report "ZU_T_1201_0" of
-- demo/reports/Prj_T_1201.RAV with table definitions 1201 (the ticket, its names by joins, the
-- price and the transport charge in currency units) and 1202 (its additions), both on [&0] plant
-- and [&1] ticket number; no copies and no printer number, so the ticket goes to
-- CONCRETE/SHIP_DOCK_PRINTER.
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D, TABLEDESCRIPTION) VALUES
    (121, '', 'TRAN TABLE', 0, 121, 121, 'Ticket print formats'),
    (3209, '', 'TRAN TABLE', 0, 3209, 3209, 'Site types');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES (121, 'Ticket print formats'), (3209, 'Site types');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE, GRIDP) VALUES
    (121, 1, 'TICKET_PRINT_TBL', 1, 1, 6, 1), (121, 2, 'TICKET_PRINT_TBL_2', 1, 7, 6, 2),
    (121, 3, 'TICKET_PRINT_TBL_3', 1, 13, 6, 3), (121, 4, 'NUM_OF_COPIES', 1, 19, 4, 4),
    (121, 5, 'PRINTER_NUMBER', 1, 23, 4, 5),
    (3209, 1, 'TICKET_PRINT_FORMAT', 1, 1, 4, 1);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES
    (121, 1, 'Delivery ticket', printf('%-6d%-6d%-6d%-4d%-4d', 1201, 1202, 0, 0, 0)),
    (3209, 0, 'Building site', printf('%-4d', 1));
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D,
    TBL_SQL, TABLEDESCRIPTION, TBD_RT_VIEW_GRP) VALUES
    (1201, 'ZU_SHIP_DOCK', 0, 'SQL TABLE', 0, 0, 0, 'ZU_SHIP_DOCK', 'Delivery ticket print', 0),
    (1202, 'ZU_SHD_ADDITION', 0, 'SQL TABLE', 0, 0, 0, 'ZU_SHD_ADDITION', 'Delivery ticket additions print', 0);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES
    (1201, 1, '', 'select SHD_PLANT, SHD_NUMBER, SHD_DATE, SHD_QNT, SHD_ITEM, ZU_ITEMS.DESCRIPTION as ITEM_DESCRIPTION,'),
    (1201, 2, '', ' SHD_ITEM_PRICE / 100.0 as ITEM_PRICE, SHD_TRANS_PRICE / 100.0 as TRANS_PRICE, SHD_TRUCK_NO,'
        || ' ZU_SUP_CUS.NAME as CUSTOMER_NAME, SITE_DESCRIPTION,'),
    (1201, 3, '', ' PLANT.B_P_NAME as PLANT_NAME, COMPANY.B_P_NAME as COMPANY_NAME from ZU_SHIP_DOCK'),
    (1201, 4, '', ' left join ZU_ITEMS on ITEM_CODE = SHD_ITEM'),
    (1201, 5, '', ' left join ZU_SUP_CUS on SUPPLIER_CUSTOMER_CODE = SHD_CUST_CODE'),
    (1201, 6, '', ' left join ZU_SITES on SITE_ACC_BRANCH = SHD_WALKIN_CUST_BR and SITE_ACCOUNT_NO = SHD_CUST_CODE'),
    (1201, 7, '', '  and SITE_NUMBER = SHD_SITE'),
    (1201, 8, '', ' left join ZU_BR_PL PLANT on PLANT.B_P_NUM = SHD_PLANT'),
    (1201, 9, '', ' left join ZU_BR_PL COMPANY on COMPANY.B_P_NUM = PLANT.B_P_COMPANY_CODE'),
    (1201, 10, '', ' where SHD_PLANT = [&0] and SHD_NUMBER = [&1]'),
    (1202, 1, '', 'select SDA_PLANT, SDA_NUMBER, SDA_TYPE, SDA_CODE, SDA_ITEM, SDA_QNT, SDA_AMMOUNT / 100.0 as SDA_AMOUNT,'),
    (1202, 2, '', ' SDA_EXPLAIN from ZU_SHD_ADDITION where SDA_PLANT = [&0] and SDA_NUMBER = [&1]'),
    (1202, 3, '', ' order by SDA_TYPE, SDA_CODE');

-- Customers exported as text (definition 8, ";" delimited, the file rewritten each time).
INSERT INTO ZUASCIIDEF (ASCII_DEF_ID, ASCII_DEF_DESC, TABLE_NAME, TBL_DEF_NUMBER, FILE_NAME, DELIMITED, DELIMITER,
    END_OF_LINE, DELETE_FILE_AFTER_INPUT, OS_OPER_BEFORE, OS_OPER_AFTER)
    VALUES (8, 'Customers to text', 'ZU_SUP_CUS', 0, 'run/export/CUSTOMERS.TXT', 'T', ';', 0, 'T', 0, 0);
INSERT INTO ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, AFD_INDEX, SELECT_TYPE)
    VALUES (8, 1, 'SUPPLIER_CUSTOMER_CODE', 1, 1, 'T', 0);
INSERT INTO ZUASCIIFLDDEF (ASCII_DEF_ID, FIELD_NO, FIELDNAME, SERIAL_ASCII, AFD_TYPE, AFD_INDEX, SELECT_TYPE)
    VALUES (8, 2, 'NAME', 2, 4, 'F', 0);

-- The server's batch operation (CONCRETE/WOLK_BATCH_OPERATION): 900 runs its lines here (the
-- customer export, a program writing into the script folder, then operation 901); 901 writes
-- its two lines into the script DRX_BAT.bat of that folder and starts it (each line runs with
-- the script's path as $0).
INSERT INTO ZU_BATCH_OPER (ID, DESCRIPTION, BATCH_FILE, WINDOW_SIZE, BATCH_PARAM)
    VALUES (900, 'Demo batch operation', 'P', 0, '');
INSERT INTO ZU_BATCH_LINES (ID, LINE_NUMBER, DESCRIPTION, WINDOW_SIZE, PROGRAM, BLINE_OPER_CODE, BLINE_TYPE)
    VALUES (900, 1, 'Customers to text', 0, '', 8, 'E');
INSERT INTO ZU_BATCH_LINES (ID, LINE_NUMBER, DESCRIPTION, WINDOW_SIZE, PROGRAM, BLINE_OPER_CODE, BLINE_TYPE)
    VALUES (900, 2, 'A program', 0, 'date > [%INI/GENERAL/Batch_Location]/p_line.txt', 0, 'P');
INSERT INTO ZU_BATCH_LINES (ID, LINE_NUMBER, DESCRIPTION, WINDOW_SIZE, PROGRAM, BLINE_OPER_CODE, BLINE_TYPE)
    VALUES (900, 3, 'The script', 0, '', 901, 'O');
INSERT INTO ZU_BATCH_OPER (ID, DESCRIPTION, BATCH_FILE, WINDOW_SIZE, BATCH_PARAM)
    VALUES (901, 'Demo script', 'B', 0, '');
-- An operation that asks one choice (True/False, "T" by default) on the desktop and writes it into
-- the script folder; the service answers Cancel and it does not run.
INSERT INTO ZU_BATCH_OPER (ID, DESCRIPTION, BATCH_FILE, WINDOW_SIZE, BATCH_PARAM)
    VALUES (902, 'Demo choice', 'P', 0, '[&0]');
INSERT INTO ZU_BATCH_PARAM (BTP_ID, BTP_PARAM_NO, BTP_LABEL, BTP_DEFAULT, BTP_PARAM_TYPE)
    VALUES (902, 0, 'Send to the plants', 'T', 13);
INSERT INTO ZU_BATCH_LINES (ID, LINE_NUMBER, DESCRIPTION, WINDOW_SIZE, PROGRAM, BLINE_OPER_CODE, BLINE_TYPE)
    VALUES (902, 1, 'The choice', 0, 'echo [&0] > [%INI/GENERAL/Batch_Location]/choice.txt', 0, 'P');
-- An "EXEC SQL" definition: counts its runs in counter 99 of branch 0, by the step its parameter
-- gives.
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D,
    TBL_SQL, TABLEDESCRIPTION, TBD_RT_VIEW_GRP)
    VALUES (1401, 'ZU_COUNTERS', 0, 'EXEC SQL', 0, 0, 0, 'ZU_COUNTERS', 'Count a demo run', 0);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES
    (1401, 1, '', 'update ZU_COUNTERS set COUNTER_VALUE = COUNTER_VALUE + [&0]'),
    (1401, 2, '', ' where BRANCH = 0 and COUNTER_TYPE = 99');
INSERT INTO ZU_COUNTERS (BRANCH, COUNTER_TYPE, COUNTER_VALUE) VALUES (0, 99, 0);
INSERT INTO ZU_BATCH_LINES (ID, LINE_NUMBER, DESCRIPTION, WINDOW_SIZE, PROGRAM, BLINE_OPER_CODE, BLINE_TYPE)
    VALUES (901, 1, 'First', 0, 'echo first line > "$(dirname "$0")/script_lines.txt"', 0, 'P');
INSERT INTO ZU_BATCH_LINES (ID, LINE_NUMBER, DESCRIPTION, WINDOW_SIZE, PROGRAM, BLINE_OPER_CODE, BLINE_TYPE)
    VALUES (901, 2, 'Second', 0, 'echo second line >> "$(dirname "$0")/script_lines.txt"', 0, 'P');

-- Reports of the customers (table definition 1101, both through the report ZU_T_1101_1 of
-- demo/reports/Prj_T_1101.RAV): definition 1 for everyone, definition 3 kept by the users of
-- permission group 7. Group 0 is "no group".
INSERT INTO ZUGROUPS (GROUPID, GROUPNAME) VALUES (0, 'All users'), (7, 'Credit managers');
INSERT INTO ZU_REP_DEF (REP_TYPE, REP_OBJ_NO, REP_NO, REP_DESC, REP_NAME, REP_EXCEL_FNAME, REP_START_ROW,
    REP_START_COL, REP_RES_GROUP) VALUES
    ('T', 1101, 1, 'Customer list', 'ZU_T_1101_1', '', 1, 1, 0),
    ('T', 1101, 3, 'Customer credit review', 'ZU_T_1101_1', '', 1, 1, 7);
-- Range 1 of the customers: the maximum credit between the new-field defaults 0.00 and 9999.00
-- and the name (no default), sorted by name; no report, applied to the SQL text.
INSERT INTO ZU_QBF (QBF_TYPE, QBF_OBJ_NO, QBF_NO, QBF_DESCRIPTION, QBF_REP_NAME, QBF_RES_GROUP, QBF_BY_FILTER)
    VALUES ('T', 1101, 1, 'Customers by credit', '', 0, 'F');
INSERT INTO ZU_QBF_FIELDS (QFF_TYPE, QFF_OBJ_NO, QFF_NO, QFF_FIELD_NO, QFF_FIELD_NAME, QFF_FIELD_LABEL,
    QFF_FIELDTYPE, QFF_DEF_MIN, QFF_DEF_MAX, QFF_OP1, QFF_OP2, QFF_LOGICAL_OP, QFF_GET_RNG, QFF_OR_AND) VALUES
    ('T', 1101, 1, 1, 'MAXIMUM_CREDIT', 'MAXIMUM_CREDIT', 2, '0.00', '9999.00', '>=', '<=', 'AND', 'T', 'F'),
    ('T', 1101, 1, 2, 'NAME', 'NAME', 4, '', '', '>=', '<=', 'AND', 'T', 'F');
INSERT INTO ZU_QBF_SORT (QFS_TYPE, QFS_OBJ_NO, QFS_NO, QFS_SORT_ORDER, QFS_FIELD_NAME, QFS_FIELD_LABEL)
    VALUES ('T', 1101, 1, 1, 'NAME', 'NAME');

-- Code table 3240: customer statuses (CUSTOMERS_STATUS), each with its colour (a colour number, red
-- in the low byte): 0 active (white), 1 credit watch (light yellow), 9 blocked (light red; the
-- blocking of inactive customers sets it).
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D, TABLEDESCRIPTION)
    VALUES (3240, '', 'TRAN TABLE', 0, 3240, 3240, 'Customer statuses');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION) VALUES (3240, 'Customer statuses');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDTYPEID, ZUDATA_FROM, ZUDATA_SIZE, GRIDP)
    VALUES (3240, 1, 'COLOR', 30, 1, 10, 1);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES
    (3240, 0, 'Active', printf('%-10d', 16777215)),
    (3240, 1, 'Credit watch', printf('%-10d', 8454143)),
    (3240, 9, 'Blocked', printf('%-10d', 8421631));

-- The customers screen: "DB TABLE" definition 1301 over ZU_SUP_CUS, of object type 12, whose input
-- definitions give grid kind 1301, detail kind 1302 and the additional detail kind 1303 on the page
-- "Balances". The code is the key, numbered for a new row from counter 11 of branch 0 (INI
-- General/BRANCH); the status shows its description beside it, and both take the colour of the
-- status's line in code table 3240. The screen lists the accounts that are customers; a new one is
-- a customer by default. The grid fills its panel above a button strip of 40 pixels; the detail
-- panel fills the window, its page control docked to the panel's bottom.
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D,
    TBL_SQL, TABLEDESCRIPTION, LANG_DIRECTION, TBD_DESIGN_GRP, TBD_RT_VIEW_GRP, TBD_RT_MODIFY_GRP, TBD_RT_ADD_GRP,
    TBD_RT_DELETE_GRP, TBL_REFRESH_RATE, OBJECT_BRANCH_FIELD, OBJECT_NUMBER_FIELD)
    VALUES (1301, 'ZU_SUP_CUS', 12, 'DB TABLE', 0, 1301, 1302, 'ZU_SUP_CUS', 'Customers', 'E', 0, 0, 0, 0, 0, 0,
    '', 'SUPPLIER_CUSTOMER_CODE');
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES (1301, 1, '', 'select * from ZU_SUP_CUS where CUSTOMER = ''T''');
INSERT INTO ZU_COUNTERS (BRANCH, COUNTER_TYPE, COUNTER_VALUE) VALUES (0, 11, 300);
INSERT INTO ZU_OBJECT_TYPES (OBJECT_TYPE, OBJECT_NAME) VALUES (12, 'Customer accounts');
INSERT INTO ZU_OBJ_INPUT_DEF (OBJECT_TYPE_9001, MAIN_CODE, DATA_TYPE, DATA_INPUT_DEF_CODE, DATA_INPUT_DEF_CODE_G,
    DATA_INPUT_DEF_CODE_D, SINGLE_MULTIPLE, DESCPRIPTION) VALUES
    (12, 1, 0, 0, 1301, 0, 'T', 'Customers'),
    (12, 2, 0, 0, 0, 1302, 'T', 'Customer'),
    (12, 2, 1, 0, 0, 1303, 'T', 'Balances');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION, FORMTOP, FORMLEFT, FORMWIDTH, FORMHEIGHT, FORMCOLOR, GRIDTOP, GRIDLEFT,
    GRIDWIDTH, GRIDHEIGHT, ADDDATAPANELTOP, ADDDATAPANELLEFT, ADDDATAPANELWIDTH, ADDDATAPANELHEIGHT,
    ADDDATAPANELCOLOR, CODECFONT, GRD_PANEL_HEIGHT, GRD_COLOR_FLD, GRD_COLOR_TBL, HEBREW_ENABLED) VALUES
    (1301, 'Customers', 0, 0, 0, 0, 16777215, 0, 0, 0, 0, 99999, 0, 0, 40, 15790320, 0, 0, '', 0, 'F'),
    (1302, 'Customer', 0, 0, 0, 0, 15790320, 0, 0, 0, 0, 99999, 0, 0, 110, 15790320, 0, 0, '', 0, 'F'),
    (1303, 'Balances', 0, 0, 0, 0, 15790320, 0, 0, 0, 0, 0, 0, 0, 0, 15790320, 0, 0, '', 0, 'F');
-- The grid: one column per field, the status's description as the fourth column.
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, TRUEVALUE, FALSEVALUE, SELECTID,
    SELECTSIZE, PICTURE, DATAWIDTH, GRIDP, SELECTGRIDP, SELECTWIDTH, SELECTFIELDDISPLAYLABEL, REPORTP, ENABLEHINT,
    HINT, COUNTER_TYPE, HEBREW_ENABLED, IS_KEY, COLOR_FLD, COLOR_TBL) VALUES
    (1301, 1, 'SUPPLIER_CUSTOMER_CODE', 'Code', 23, '', '', 0, 0, '', 60, 1, 0, 0, '', 0, 'F', '', 11, '', 'T', '', 0),
    (1301, 2, 'NAME', 'Name', 4, '', '', 0, 0, '', 160, 2, 0, 0, '', 0, 'F', '', 0, '', 'F', '', 0),
    (1301, 3, 'CUSTOMERS_STATUS', 'Status', 7, '', '', 3240, 30, '', 50, 3, 4, 110, 'Status name', 0, 'F', '', 0, '',
    'F', 'CUSTOMERS_STATUS', -3240),
    (1301, 4, 'MAXIMUM_CREDIT', 'Maximum credit', 2, '', '', 0, 0, '', 125, 5, 0, 0, '', 0, 'F', '', 0, '', 'F', '', 0),
    (1301, 5, 'CUSTOMER', 'Customer', 9, '', '', 0, 0, '', 85, 6, 0, 0, '', 0, 'F', '', 0, '', 'F', '', 0),
    (1301, 6, 'SUPPLIER', 'Supplier', 13, 'Supplier', 'Not a supplier', 0, 0, '', 110, 7, 0, 0, '', 0, 'F', '', 0, '',
    'F', '', 0),
    (1301, 7, 'LAST_MODIFICATION_DATE', 'Last modified', 10, '', '', 0, 0, '', 130, 8, 0, 0, '', 0, 'F', '', 0, '',
    'F', '', 0),
    (1301, 8, 'OPENING_BALANCE_DATE', 'Opening balance', 3, '', '', 0, 0, '', 135, 9, 0, 0, '', 0, 'F', '', 0,
    '', 'F', '', 0);
-- The detail panel: labels on the left, the controls beside them; the status's code edit with its
-- description combo to the right of it; the supplier choice as a radio group of two items.
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, TRUEVALUE, FALSEVALUE, SELECTID,
    SELECTSIZE, PICTURE, DATATOP, DATALEFT, DATAWIDTH, DATAHEIGHT, DATACFONT, LABELTOP, LABELLEFT, LABELHEIGHT,
    LABELWIDTH, LABELCFONT, SELECTTOP, SELECTLEFT, SELECTHEIGHT, SELECTWIDTH, SELECTCFONT, SELECTLABELTOP,
    SELECTLABELLEFT, SELECTLABELHEIGHT, SELECTLABELWIDTH, SELECTCLABELFONT, GRIDP, SELECTGRIDP, SELECTFIELDDISPLAYLABEL,
    REPORTP, ENABLEHINT, HINT, COUNTER_TYPE, HEBREW_ENABLED, BEHAVE, DEFAULT_VALUE, IS_KEY, COLOR_FLD, COLOR_TBL) VALUES
    (1302, 1, 'SUPPLIER_CUSTOMER_CODE', 'Code', 23, '', '', 0, 0, '', 10, 120, 80, 21, -1, 12, 10, 17, 100, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 1, 0, '', 0, 'F', '', 11, '', '', '', 'T', '', 0),
    (1302, 2, 'NAME', 'Name', 4, '', '', 0, 0, '', 38, 120, 250, 21, -1, 40, 10, 17, 100, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 2, 0, '', 0, 'F', '', 0, '', '', '', 'F', '', 0),
    (1302, 3, 'CUSTOMERS_STATUS', 'Status', 7, '', '', 3240, 30, '', 66, 120, 40, 21, -1, 68, 10, 17, 100, -1,
    66, 170, 21, 200, -1, 68, 380, 17, 0, -1, 3, 0, '', 0, 'F', '', 0, '', '', '', 'F', 'CUSTOMERS_STATUS', -3240),
    (1302, 5, 'CUSTOMER', 'Customer', 9, '', '', 0, 0, '', 94, 120, 150, 21, -1, 0, 0, 0, 0, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 4, 0, '', 0, 'F', '', 0, '', '', 'T', 'F', '', 0),
    (1302, 6, 'SUPPLIER', 'Supplier', 13, 'Supplier', 'Not a supplier', 0, 0, '', 120, 120, 250, 50, -1, 0, 0, 0, 0,
    -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 5, 0, '', 0, 'F', '', 0, '', '', '', 'F', '', 0),
    (1302, 7, 'LAST_MODIFICATION_DATE', 'Last modified', 10, '', '', 0, 0, '', 176, 120, 220, 21, -1, 178, 10, 17,
    100, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 6, 0, '', 0, 'F', '', 0, '', '', '', 'F', '', 0);
-- The page "Balances": the credit limit and the opening balance's date.
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, SELECTSIZE, PICTURE,
    DATATOP, DATALEFT, DATAWIDTH, DATAHEIGHT, DATACFONT, LABELTOP, LABELLEFT, LABELHEIGHT, LABELWIDTH, LABELCFONT,
    GRIDP, SELECTGRIDP, REPORTP, ENABLEHINT, HINT, COUNTER_TYPE, HEBREW_ENABLED, BEHAVE, DEFAULT_VALUE, IS_KEY,
    COLOR_FLD, COLOR_TBL) VALUES
    (1303, 4, 'MAXIMUM_CREDIT', 'Maximum credit', 2, 0, 0, '', 10, 150, 100, 21, -1, 12, 10, 17, 130, -1,
    1, 0, 0, 'F', '', 0, '', '', '10000', 'F', '', 0),
    (1303, 8, 'OPENING_BALANCE_DATE', 'Opening balance date', 3, 0, 0, '', 38, 150, 120, 21, -1, 40, 2, 17, 140, -1,
    2, 0, 0, 'F', '', 0, '', '', '', 'F', '', 0);

-- Trailer records of the customers (object type 12, branch 0): a single "Contact" record (kind 1311:
-- name, phone, status) and any number of "Visits" (list kind 1312, entry kind 1313: subject,
-- visitor); customer 100 has a contact and two visits.
INSERT INTO ZU_OBJ_INPUT_DEF (OBJECT_TYPE_9001, MAIN_CODE, DATA_TYPE, DATA_INPUT_DEF_CODE, DATA_INPUT_DEF_CODE_G,
    DATA_INPUT_DEF_CODE_D, SINGLE_MULTIPLE, DESCPRIPTION) VALUES
    (12, 0, 1, 0, 0, 1311, 'T', 'Contact'),
    (12, 0, 2, 0, 1312, 1313, 'F', 'Visits');
INSERT INTO ZUKIND (KINDID, KINDDESCRIPTION, FORMTOP, FORMLEFT, FORMWIDTH, FORMHEIGHT, FORMCOLOR, CODETOP, CODELEFT,
    CODEHEIGHT, CODEWIDTH, CODECFONT, CODELABELTOP, CODELABELLEFT, CODELABELHEIGHT, CODELABELWIDTH, CODECLABELFONT,
    CODEGREEDP, DESCRIPTIONGREEDP, DESCRIPTIONCFONT, DESCRIPTIONCLABELFONT, HEBREW_ENABLED) VALUES
    (1311, 'Contact', 0, 0, 460, 110, 15790320, 8, 120, 21, 60, -1, 10, 10, 17, 100, -1, 0, 0, -1, -1, 'F'),
    (1312, 'Visits', 0, 0, 460, 200, 16777215, 0, 0, 0, 90, -1, 0, 0, 0, 0, -1, 1, 0, -1, -1, 'F'),
    (1313, 'Visit', 0, 0, 460, 80, 15790320, 8, 120, 21, 60, -1, 10, 10, 17, 100, -1, 0, 0, -1, -1, 'F');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, ZUDATA_FROM, ZUDATA_SIZE,
    SELECTSIZE, PICTURE, DATATOP, DATALEFT, DATAWIDTH, DATAHEIGHT, DATACFONT, LABELTOP, LABELLEFT, LABELHEIGHT,
    LABELWIDTH, LABELCFONT, SELECTTOP, SELECTLEFT, SELECTHEIGHT, SELECTWIDTH, SELECTCFONT, SELECTLABELTOP,
    SELECTLABELLEFT, SELECTLABELHEIGHT, SELECTLABELWIDTH, SELECTCLABELFONT, GRIDP, SELECTGRIDP, SELECTFIELDNAME,
    SELECTFIELDDISPLAYLABEL, ENABLEHINT, HINT, HEBREW_ENABLED, IS_KEY) VALUES
    (1311, 1, 'CONTACT_NAME', 'Contact', 4, 0, 1, 30, 0, '', 10, 120, 220, 21, -1, 12, 10, 17, 100, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 1, 0, '', '', 'F', '', '', 'F'),
    (1311, 2, 'PHONE', 'Phone', 4, 0, 31, 15, 0, '', 38, 120, 140, 21, -1, 40, 10, 17, 100, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 2, 0, '', '', 'F', '', '', 'F'),
    (1311, 3, 'STATUS', 'Status', 7, 3240, 46, 4, 30, '', 66, 120, 40, 21, -1, 68, 10, 17, 100, -1,
    66, 170, 21, 200, -1, 0, 0, 0, 0, -1, 3, 4, 'SELECT_STATUS', '', 'F', '', '', 'F'),
    (1312, 1, 'SUBJECT', 'Subject', 4, 0, 1, 40, 0, '', 0, 0, 220, 0, -1, 0, 0, 0, 0, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 2, 0, '', '', 'F', '', '', 'F'),
    (1312, 2, 'VISITOR', 'Visitor', 4, 0, 41, 20, 0, '', 0, 0, 140, 0, -1, 0, 0, 0, 0, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 3, 0, '', '', 'F', '', '', 'F'),
    (1313, 1, 'SUBJECT', 'Subject', 4, 0, 1, 40, 0, '', 10, 120, 300, 21, -1, 12, 10, 17, 100, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 1, 0, '', '', 'F', '', '', 'F'),
    (1313, 2, 'VISITOR', 'Visitor', 4, 0, 41, 20, 0, '', 38, 120, 160, 21, -1, 40, 10, 17, 100, -1,
    0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 2, 0, '', '', 'F', '', '', 'F');
INSERT INTO ZU_TRLR_DATA (OBJECT_BRANCH, OBJECT_CODE, OBJECT_TYPE_9001, RECORD_TYPE, RECORD_ID, RECORD_DATA) VALUES
    (0, 100, 12, 1, 0, printf('%-253s**', printf('%-30s%-15s%-4s', 'Dana Levi', '03-5550101', '0'))),
    (0, 100, 12, 2, 1, printf('%-253s**', printf('%-40s%-20s', 'Plant tour', 'R. Amir'))),
    (0, 100, 12, 2, 2, printf('%-253s**', printf('%-40s%-20s', 'Price review', 'S. Noor')));
-- Sort groups of the customers: a region (code table 3250) and a sector (code table 3251); customer
-- 100 is in the north region and has no sector yet.
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D, TABLEDESCRIPTION)
    VALUES (3250, '', 'TRAN TABLE', 0, 0, 0, 'Regions'), (3251, '', 'TRAN TABLE', 0, 0, 0, 'Sectors');
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES
    (3250, 1, 'North', ''), (3250, 2, 'South', ''), (3250, 3, 'Center', ''),
    (3251, 1, 'Housing', ''), (3251, 2, 'Roads', ''), (3251, 3, 'Industry', '');
INSERT INTO ZU_SORTING_GROUPS (OBJECT_TYPE, SORT_GROUP_CODE, SORT_GROUP_DESC, TABLE_NO) VALUES
    (12, 1, 'Region', 3250), (12, 2, 'Sector', 3251);
INSERT INTO ZU_SORT_GROUP_RELATION (OBJECT_TYPE, SORT_GROUP_CODE, OBJECT_NO, OBJECT_BRANCH, RELATION_VALUE)
    VALUES (12, 1, 100, 0, 1);

-- The customer's orders: an SQL table (1304) opened from the Customers grid by its button
-- "Orders" (a sub-table field of the grid kind without a column: the button sits in the grid's
-- button strip), the customer's code its parameter.
INSERT INTO ZUTBLDEF (TABLEID, TABLENAME, OBJECTTYPE, TABLETYPE, KINDID, INPUT_TYPE_ID_G, INPUT_TYPE_ID_D,
    TBL_SQL, TABLEDESCRIPTION, TBD_RT_VIEW_GRP)
    VALUES (1304, 'ZU_ORDERS', 13, 'SQL TABLE', 0, 0, 0, 'ZU_ORDERS', 'Orders of the customer', 0);
INSERT INTO ZUVALUES (TABLEID, LINEID, DESCRIPTION, DATA) VALUES
    (1304, 1, '', 'select * from ZU_ORDERS'),
    (1304, 2, '', ' where COR_CUST_CODE = [&0] order by COR_PLANT, COR_NUMBER');
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, LOOKUP_SQL_1,
    DATATOP, DATALEFT, DATAWIDTH, DATAHEIGHT, DATACFONT, LABELCFONT, SELECTTOP, SELECTLEFT, SELECTHEIGHT,
    SELECTWIDTH, SELECTCFONT, SELECTCLABELFONT, GRIDP, SELECTGRIDP, REPORTP, ENABLEHINT, HINT, HEBREW_ENABLED, IS_KEY)
    VALUES (1301, 9, 'ORDERS', 'Orders', 1000, 1304, 'SUPPLIER_CUSTOMER_CODE', 8, 8, 90, 25, -1, -1, 80, 120, 360,
    640, -1, -1, 0, 0, 0, 'F', '', '', 'F');
