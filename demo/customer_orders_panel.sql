-- Optional: the customer's orders (table 1304) as an embedded grid in the customer's details
-- (kind 1302), below the customer's fields. Not part of the demo's data; the screenshots of
-- "view:1301:details:orders" and the tests add it.
INSERT INTO ZUKNFLDDEF (KINDID, FIELDID, FIELDNAME, FIELDDISPLAYLABEL, FIELDTYPEID, SELECTID, LOOKUP_SQL_1, DATACFONT,
    LABELCFONT, SELECTTOP, SELECTLEFT, SELECTHEIGHT, SELECTWIDTH, SELECTCFONT, SELECTCLABELFONT, GRIDP, SELECTGRIDP,
    REPORTP, ENABLEHINT, HINT, HEBREW_ENABLED, IS_KEY)
    VALUES (1302, 9, 'ORDERS', 'Orders', 1000, 1304, 'SUPPLIER_CUSTOMER_CODE', -1, -1, 210, 10, 150, 500, -1, -1,
    9, 0, 0, 'F', '', '', 'F');
