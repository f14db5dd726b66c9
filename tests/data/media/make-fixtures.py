#!/usr/bin/env python3
"""Makes the workbooks with pictures that the import tests read.

Run once (Debian 12: apt-get install libreoffice-calc-nogui); the files are
kept in the repository and the tests never start LibreOffice.

- pictures/*.png: tiny pictures of one colour each, written here.
- pictures.fods: a flat OpenDocument sheet written here, with pictures
  anchored to cells and one anchored to the page; LibreOffice turns it into
  pictures.xlsx (a drawing with cell anchors), pictures.ods (frames in cells)
  and pictures.xls (pictures the import cannot read).
- wps-cell-images.xlsx, excel-cell-images.xlsx, missing-part.xlsx: written
  here part by part with zipfile, since LibreOffice 7.4 writes neither WPS's
  DISPIMG cell images nor Excel's pictures in cells: the parts follow what
  those programs save.
"""
import base64
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


PICTURES = {
    "red.png": png(8, 6, (255, 0, 0)),
    "blue.png": png(6, 8, (0, 0, 255)),
    "green.png": png(5, 5, (0, 160, 0)),
    "yellow.png": png(7, 7, (255, 220, 0)),
    "grey.png": png(4, 4, (128, 128, 128)),
}

HEADER = ["题号", "组别", "题干", "答案", "图片", "答案图片"]
# Row 2 to 5 of every sheet; the stems say what each row is for.
ROWS = [
    ["1", "看图题", "红色图片放在题干格上", "A", "", ""],
    ["2", "看图题", "蓝色图片放在答案格上", "B", "", ""],
    ["3", "看图题", "图片列写文件名，答案图片列的文件不存在", "C", "pictures/green.png", "pictures/none.png"],
    ["4", "看图题", "这一行放了两张图片", "D", "", ""],
]


def cell_text(text):
    return ('<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % text
            if text else "<table:table-cell/>")


def frame(name, picture, end_cell, x="0.1cm", y="0.1cm"):
    data = base64.b64encode(PICTURES[picture]).decode()
    end = ' table:end-cell-address="题库.%s" table:end-x="0.5cm" table:end-y="0.3cm"' % end_cell if end_cell else ""
    return ('<draw:frame draw:name="%s" svg:width="0.4cm" svg:height="0.3cm" svg:x="%s" svg:y="%s"%s>'
            '<draw:image><office:binary-data>%s</office:binary-data></draw:image></draw:frame>'
            % (name, x, y, end, data))


def fods():
    # Column C of row 2 holds red, column D of row 3 blue, row 5 yellow and
    # grey over columns C and E; grey is anchored to the page, far below
    # the questions.
    anchored = {(2, 2): frame("红", "red.png", "C2"), (3, 3): frame("蓝", "blue.png", "D3"),
                (5, 2): frame("黄", "yellow.png", "C5"), (5, 4): frame("黄二", "red.png", "E5")}
    rows = ["<table:table-row>%s</table:table-row>" % "".join(cell_text(h) for h in HEADER)]
    for r, values in enumerate(ROWS, start=2):
        cells = []
        for c, text in enumerate(values):
            inner = anchored.get((r, c), "")
            body = "<text:p>%s</text:p>" % text if text else ""
            kind = ' office:value-type="string"' if text else ""
            cells.append("<table:table-cell%s>%s%s</table:table-cell>" % (kind, inner, body))
        rows.append("<table:table-row>%s</table:table-row>" % "".join(cells))
    page = "<table:shapes>%s</table:shapes>" % frame("灰", "grey.png", None, x="1cm", y="6cm")
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
            ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
            ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
            ' xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"'
            ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"'
            ' xmlns:xlink="http://www.w3.org/1999/xlink"'
            ' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
            '<office:body><office:spreadsheet><table:table table:name="题库">%s%s</table:table>'
            '</office:spreadsheet></office:body></office:document>\n' % (page, "".join(rows)))


R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def rels(items):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>'
            % "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % item for item in items))


def sheet(cells_by_row):
    """cells_by_row: row → list of (reference, xml inside <c>, attributes)."""
    rows = []
    for r in sorted(cells_by_row):
        rows.append('<row r="%d">%s</row>' % (r, "".join('<c r="%s"%s>%s</c>' % c for c in cells_by_row[r])))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<worksheet xmlns="%s" xmlns:r="%s"><sheetData>%s</sheetData></worksheet>' % (MAIN, R, "".join(rows)))


def text_cells(row, values):
    return [("%s%d" % ("ABCDEF"[c], row), ' t="inlineStr"', "<is><t>%s</t></is>" % v) for c, v in enumerate(values) if v]


def package(path, parts, content_types):
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="png" ContentType="image/png"/>'
             '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
             'spreadsheetml.sheet.main+xml"/>'
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
             'officedocument.spreadsheetml.worksheet+xml"/>%s</Types>' % content_types)
    base = {
        "[Content_Types].xml": types,
        "_rels/.rels": rels([("rId1", R + "/officeDocument", "xl/workbook.xml")]),
        "xl/workbook.xml": ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                            '<workbook xmlns="%s" xmlns:r="%s"><sheets>'
                            '<sheet name="题库" sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, R)),
    }
    base.update(parts)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in base.items():
            z.writestr(name, data.encode() if isinstance(data, str) else data)


def header_and_rows(extra):
    cells = {1: text_cells(1, HEADER)}
    for r, values in enumerate(ROWS[:2], start=2):
        cells[r] = text_cells(r, values[:4]) + extra.get(r, [])
    return cells


def wps():
    # WPS keeps a cell's picture in xl/cellimages.xml and writes the cell as
    # a DISPIMG formula whose cached text is the formula itself.
    def dispimg(ref, image_id):
        formula = 'DISPIMG("%s",1)' % image_id
        return (ref, ' t="str"', "<f>_xlfn.%s</f><v>=%s</v>" % (formula, formula))

    cells = header_and_rows({2: [dispimg("E2", "ID_8A5F0C1E2B3D4E5F")], 3: [dispimg("D3", "ID_0123456789ABCDEF")]})
    images = "".join(
        '<etc:cellImage><xdr:pic><xdr:nvPicPr><xdr:cNvPr id="%d" name="%s" descr="%s"/><xdr:cNvPicPr/></xdr:nvPicPr>'
        '<xdr:blipFill><a:blip r:embed="%s"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill>'
        '<xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="95250" cy="95250"/></a:xfrm>'
        '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr></xdr:pic></etc:cellImage>' % item
        for item in [(2, "ID_8A5F0C1E2B3D4E5F", "red", "rId1"), (3, "ID_0123456789ABCDEF", "blue", "rId2")])
    package(os.path.join(HERE, "wps-cell-images.xlsx"), {
        "xl/_rels/workbook.xml.rels": rels([("rId1", R + "/worksheet", "worksheets/sheet1.xml"),
                                            ("rId2", "http://www.wps.cn/officeDocument/2020/cellImage",
                                             "cellimages.xml")]),
        "xl/worksheets/sheet1.xml": sheet(cells),
        "xl/cellimages.xml": ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                              '<etc:cellImages xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/'
                              'spreadsheetDrawing" xmlns:r="%s" xmlns:a="http://schemas.openxmlformats.org/'
                              'drawingml/2006/main" xmlns:etc="http://www.wps.cn/officeDocument/2017/etCustomData">'
                              '%s</etc:cellImages>' % (R, images)),
        "xl/_rels/cellimages.xml.rels": rels([("rId1", R + "/image", "media/image1.png"),
                                              ("rId2", R + "/image", "media/image2.png")]),
        "xl/media/image1.png": PICTURES["red.png"],
        "xl/media/image2.png": PICTURES["blue.png"],
    }, "")


def excel():
    # Excel's picture in a cell: the cell is an error value with value
    # metadata (vm), which leads through xl/metadata.xml to a rich value of
    # structure _localImage, whose first key names a relationship of
    # xl/richData/richValueRel.xml. vm 1 → rich value 1 → blue; vm 2 → 0 → red.
    def image_cell(ref, vm):
        return (ref, ' t="e" vm="%d"' % vm, "<v>#VALUE!</v>")

    cells = header_and_rows({2: [image_cell("E2", 2)], 3: [image_cell("D3", 1)]})
    rd = "http://schemas.microsoft.com/office/spreadsheetml/2017/richdata"
    package(os.path.join(HERE, "excel-cell-images.xlsx"), {
        "xl/_rels/workbook.xml.rels": rels([
            ("rId1", R + "/worksheet", "worksheets/sheet1.xml"),
            ("rId2", R + "/sheetMetadata", "metadata.xml"),
            ("rId3", "http://schemas.microsoft.com/office/2022/10/relationships/richValueRel", "richData/richValueRel.xml"),
            ("rId4", "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValue", "richData/rdrichvalue.xml"),
            ("rId5", "http://schemas.microsoft.com/office/2017/06/relationships/rdRichValueStructure",
             "richData/rdrichvaluestructure.xml")]),
        "xl/worksheets/sheet1.xml": sheet(cells),
        "xl/metadata.xml": ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                            '<metadata xmlns="%s" xmlns:xlrd="%s"><metadataTypes count="1">'
                            '<metadataType name="XLRICHVALUE" minSupportedVersion="120000"/></metadataTypes>'
                            '<futureMetadata name="XLRICHVALUE" count="2">'
                            '<bk><extLst><ext uri="{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}"><xlrd:rvb i="0"/></ext>'
                            '</extLst></bk><bk><extLst><ext uri="{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}">'
                            '<xlrd:rvb i="1"/></ext></extLst></bk></futureMetadata>'
                            '<valueMetadata count="2"><bk><rc t="1" v="1"/></bk><bk><rc t="1" v="0"/></bk>'
                            '</valueMetadata></metadata>' % (MAIN, rd)),
        "xl/richData/rdrichvaluestructure.xml": ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                                                 '<rvStructures xmlns="%s" count="1"><s t="_localImage">'
                                                 '<k n="_rvRel:LocalImageIdentifier" t="i"/><k n="CalcOrigin" t="i"/>'
                                                 '</s></rvStructures>' % rd),
        "xl/richData/rdrichvalue.xml": ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                                        '<rvData xmlns="%s" count="2"><rv s="0"><v>0</v><v>5</v></rv>'
                                        '<rv s="0"><v>1</v><v>5</v></rv></rvData>' % rd),
        "xl/richData/richValueRel.xml": ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                                         '<richValueRels xmlns="http://schemas.microsoft.com/office/spreadsheetml/'
                                         '2022/richvaluerel" xmlns:r="%s"><rel r:id="rId1"/><rel r:id="rId2"/>'
                                         '</richValueRels>' % R),
        "xl/richData/_rels/richValueRel.xml.rels": rels([("rId1", R + "/image", "../media/image1.png"),
                                                         ("rId2", R + "/image", "../media/image2.png")]),
        "xl/media/image1.png": PICTURES["red.png"],
        "xl/media/image2.png": PICTURES["blue.png"],
    }, "")


def missing_part():
    # A drawing whose picture names a part the package does not hold.
    cells = header_and_rows({})
    sheet_xml = sheet(cells).replace("</sheetData>", '</sheetData><drawing r:id="rId1"/>')
    drawing = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
               '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing"'
               ' xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="%s">'
               '<xdr:oneCellAnchor><xdr:from><xdr:col>2</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>'
               '<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:ext cx="95250" cy="95250"/><xdr:pic><xdr:nvPicPr>'
               '<xdr:cNvPr id="2" name="图片 1"/><xdr:cNvPicPr/></xdr:nvPicPr><xdr:blipFill><a:blip r:embed="rId1"/>'
               '</xdr:blipFill><xdr:spPr/></xdr:pic><xdr:clientData/></xdr:oneCellAnchor></xdr:wsDr>' % R)
    package(os.path.join(HERE, "missing-part.xlsx"), {
        "xl/_rels/workbook.xml.rels": rels([("rId1", R + "/worksheet", "worksheets/sheet1.xml")]),
        "xl/worksheets/sheet1.xml": sheet_xml,
        "xl/worksheets/_rels/sheet1.xml.rels": rels([("rId1", R + "/drawing", "../drawings/drawing1.xml")]),
        "xl/drawings/drawing1.xml": drawing,
        "xl/drawings/_rels/drawing1.xml.rels": rels([("rId1", R + "/image", "../media/image9.png")]),
    }, "")


def main():
    os.makedirs(os.path.join(HERE, "pictures"), exist_ok=True)
    for name, data in PICTURES.items():
        with open(os.path.join(HERE, "pictures", name), "wb") as f:
            f.write(data)
    with open(os.path.join(HERE, "pictures.fods"), "w", encoding="utf-8") as f:
        f.write(fods())
    profile = tempfile.mkdtemp()
    out = tempfile.mkdtemp()
    try:
        for fmt in ("xlsx", "ods", "xls"):
            subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", fmt,
                            "--outdir", out, os.path.join(HERE, "pictures.fods")], check=True,
                           stdout=subprocess.DEVNULL)
            shutil.copy(os.path.join(out, "pictures." + fmt), HERE)
    finally:
        shutil.rmtree(profile)
        shutil.rmtree(out)
    wps()
    excel()
    missing_part()


if __name__ == "__main__":
    main()
