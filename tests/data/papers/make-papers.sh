#!/bin/sh
# Makes the test papers from the sources beside this script with LibreOffice
# (soffice, libreoffice-writer-nogui): HTML and flat ODF (.fodt) sources
# converted to .docx and .odt as a teacher's word processor saves them.
# The .txt papers are written by hand (11 is GB18030: iconv -t GB18030).
# The tests read the results and never start LibreOffice; run this again
# after changing a source and commit what it makes.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 16 × 16 red square for the paper with a picture, as a data: URI so that
# the picture is stored inside the document, not linked.
python3 - "$work/picture.txt" <<'PY'
import base64, struct, sys, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
rows = b''.join(b'\x00' + b'\xcc\x22\x22' * 16 for _ in range(16))
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 16, 16, 8, 2, 0, 0, 0))
       + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
open(sys.argv[1], 'w').write('data:image/png;base64,' + base64.b64encode(png).decode())
PY

# convert SOURCE FORMAT...: FORMAT is docx or odt.
convert() {
    source=$1
    shift
    sed "s|@PICTURE@|$(cat "$work/picture.txt")|" "$here/$source" > "$work/$source"
    case $source in
    *.html) filter='--infilter=HTML (StarWriter)' ;;
    *) filter='--infilter=OpenDocument Text Flat XML' ;;
    esac
    for format in "$@"; do
        case $format in
        docx) target='docx:MS Word 2007 XML' ;;
        odt) target=odt ;;
        esac
        soffice --headless "$filter" --convert-to "$target" --outdir "$work/out" "$work/$source" > /dev/null
    done
}

convert 01-答案在题后.html docx
convert 02-括号里的答案.html docx
convert 03-自动编号.fodt docx odt
convert 04-答案表格.html docx
convert 05-题中有图.html docx odt
convert 06-填空下划线.html docx odt
convert 07-制表符选项.fodt docx
convert 08-判断题写法.html odt
convert 09-简答题.html odt
convert 10-各种题号.html docx
convert 12-分节答案.html odt
convert 13-有问题的段落.html docx
convert 15-表格里的题.html docx
convert 16-样式编号.fodt odt
cp "$work"/out/* "$here/"
ls "$work/out"
