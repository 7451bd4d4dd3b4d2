#!/usr/bin/env python3
"""Writes the sample tests that the devserver ships:

- 1001: packages/1001.txt and pictures/1001/q*.svg, six grammar questions;
- 1002: packages/1002.txt and pictures/1002/q1.png, q2.jpg, q3.gif, three questions answered
  from flat coloured shapes, one picture in each format that every Windows install reads (PNG
  is built into Qt, JPEG and GIF come as plugins); the Windows road test looks for these shapes
  on the screen.

A package is stored as the organisation's server sends it: code page 949, CR LF line breaks.
"{{BASE}}" stands where the server's own address goes; the server fills it in when it answers.
Run again after changing a question; it rewrites the files of both tests.
"""
import pathlib
import struct
import zlib
from xml.sax.saxutils import escape

HERE = pathlib.Path(__file__).resolve().parent.parent
KEY = "1001"

# (type, correct answer as it stands in the package, Korean instruction, English lines, choices)
QUESTIONS = [
    ("0", "2", "빈칸에 알맞은 것을 고르세요.",
     ["Tom ______ to school every day."],
     ["go", "goes", "going", "gone", "to go"]),
    ("1", "lived", "괄호 안의 동사를 알맞은 형태로 쓰세요.",
     ["I have ______ in Seoul since 2019. (live)"], []),
    ("1", "were@@would", "빈칸 두 곳에 알맞은 말을 차례로 쓰세요.",
     ["If I ______ a bird,", "I ______ fly to you."], []),
    ("0", "2,4", "어법상 옳은 문장을 두 개 고르세요.",
     [],
     ["She don't like milk.", "He has finished his homework.", "They was happy yesterday.",
      "I am taller than my brother.", "We goes to the park on Sundays."]),
    ("1", "X", "문장이 어법상 맞으면 O, 틀리면 X를 쓰세요.",
     ["He don't like apples."], []),
    # The two parts on two lines: the reader joins them with "@@".
    ("1", "taller\r\ntallest", "괄호 안의 단어를 알맞은 형태로 바꿔 쓰세요.",
     ["Jisu is ______ than Mina,", "and she is the ______ girl", "in our class. (tall)"], []),
]

TOPICS = ["현재시제", "현재완료", "가정법 과거", "문장 고르기", "O/X 판단", "비교급과 최상급"]


def package(key, testidkey, subject, topics, entries, pictures):
    """entries: (type, answer) of each question; pictures: the file name of each picture."""
    base = "{{BASE}}/pictures/" + key
    lines = [
        "<RESULT>OK</RESULT>",
        "<COMMENT>정상</COMMENT>",
        f"<SUBJECT>{subject}</SUBJECT>",
        "<UID>student01</UID>",
        "<SNO>1</SNO>",
        f"<IDKEY>{key}</IDKEY>",
        f"<TESTIDKEY>{testidkey}</TESTIDKEY>",
        "<CUTLINE>60</CUTLINE>",
        "<RETEST>N</RETEST>",
        "<DUEDATE>2026-12-31</DUEDATE>",
        f"<QCOUNT>{len(entries)}</QCOUNT>",
        "<QLIST>",
        *[f"{n},{topic}" for n, topic in enumerate(topics, 1)],
        "</QLIST>",
        # Pictures 1 to 3 joined on one line, the rest one per line: both forms occur.
        "<QDATA>" + "@@@BR@@@".join(f"{n}={base}/{name}"
                                     for n, name in enumerate(pictures[:3], 1)),
        *[f"{n}={base}/{name}" for n, name in enumerate(pictures[3:], 4)],
        "</QDATA>",
        *[f"<Q{n}>{n}|{answer}|{qtype}</Q{n}>" for n, (qtype, answer) in enumerate(entries, 1)],
        "<MP3></MP3>",
        "<PDF1></PDF1>",
        "<PDF2></PDF2>",
    ]
    return "\r\n".join(lines) + "\r\n"


def picture(instruction, sentences, choices):
    width, height = 520, 120 + 44 * (len(sentences) + len(choices))
    font = "NanumGothic, 'Malgun Gothic', sans-serif"
    parts = [
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">',
        f'<rect width="{width}" height="{height}" fill="#ffffff"/>',
        f'<rect x="1" y="1" width="{width - 2}" height="{height - 2}" fill="none" '
        'stroke="#c8c8c8" stroke-width="2"/>',
        f'<text x="24" y="48" font-family="{font}" font-size="20" fill="#1f4e79">'
        f'{escape(instruction)}</text>',
    ]
    y = 104
    for line in sentences:
        parts.append(f'<text x="24" y="{y}" font-family="{font}" font-size="22" '
                     f'fill="#000000">{escape(line)}</text>')
        y += 44
    for i, choice in enumerate(choices, 1):
        parts.append(f'<text x="40" y="{y}" font-family="{font}" font-size="22" '
                     f'fill="#000000">{i}) {escape(choice)}</text>')
        y += 44
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


# Test 1002: (type, answer, topic, picture file, shapes). Every picture is a grey panel with
# shapes of one flat colour each, laid on the 8 x 8 grid so that the JPEG holds them exactly.
PANEL_SIZE = (320, 160)
PANEL = (224, 224, 224)
RED, BLUE, GREEN, YELLOW = (220, 40, 40), (40, 80, 200), (40, 160, 72), (240, 200, 32)
PICTURE_KEY = "1002"
PICTURE_QUESTIONS = [
    ("1", "red", "그림의 색깔을 영어로 쓰기 (PNG)", "q1.png", [(128, 48, 64, 64, RED)]),
    ("0", "3", "그림 속 네모의 개수 고르기 (JPEG)", "q2.jpg",
     [(32, 48, 64, 64, BLUE), (128, 48, 64, 64, BLUE), (224, 48, 64, 64, BLUE)]),
    ("1", "green@@yellow", "왼쪽과 오른쪽 색깔을 영어로 쓰기 (GIF)", "q3.gif",
     [(64, 48, 64, 64, GREEN), (192, 48, 64, 64, YELLOW)]),
]


def canvas(shapes):
    """The picture as a palette (panel first) and rows of palette indices."""
    palette = [PANEL]
    width, height = PANEL_SIZE
    rows = [[0] * width for _ in range(height)]
    for x, y, w, h, colour in shapes:
        if colour not in palette:
            palette.append(colour)
        for row in rows[y:y + h]:
            row[x:x + w] = [palette.index(colour)] * w
    return palette, rows


def png_file(width, height, rows, palette=None):
    """A PNG of 8-bit samples: rows of RGB bytes, or of indices into the palette's colours."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    colour_type = 2 if palette is None else 3
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    pixels = b"".join(b"\0" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            (chunk(b"PLTE", b"".join(bytes(c) for c in palette)) if palette else b"") +
            chunk(b"IDAT", zlib.compress(pixels, 6)) + chunk(b"IEND", b""))


def png(palette, rows):
    return png_file(len(rows[0]), len(rows), rows, palette)


class BitWriter:
    """Packs codes of any length into bytes: GIF fills a byte from its lowest bit, JPEG from its
    highest."""

    def __init__(self, lsb_first):
        self.lsb_first, self.bits, self.count, self.out = lsb_first, 0, 0, bytearray()

    def write(self, value, size):
        if self.lsb_first:
            self.bits |= value << self.count
        else:
            self.bits = (self.bits << size) | value
        self.count += size
        while self.count >= 8:
            self.count -= 8
            if self.lsb_first:
                self.out.append(self.bits & 0xFF)
                self.bits >>= 8
            else:
                self.out.append((self.bits >> self.count) & 0xFF)
                self.bits &= (1 << self.count) - 1


def gif(palette, rows):
    """GIF89a with one image; LZW as the format defines it (codes LSB first, growing to 12
    bits, a clear code when the table is full)."""
    min_size = 2
    while len(palette) > 1 << min_size:
        min_size += 1
    table_bits = min_size  # the colour table holds 2 ** table_bits entries
    colours = palette + [(0, 0, 0)] * ((1 << table_bits) - len(palette))
    clear, end = 1 << min_size, (1 << min_size) + 1
    out = BitWriter(lsb_first=True)

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_size + 1

    codes, next_code, size = reset()
    out.write(clear, size)
    word = b""
    for index in b"".join(bytes(row) for row in rows):
        longer = word + bytes([index])
        if longer in codes:
            word = longer
            continue
        out.write(codes[word], size)
        if next_code < 4096:
            codes[longer] = next_code
            next_code += 1
            if next_code > 1 << size and size < 12:
                size += 1
        else:
            out.write(clear, size)
            codes, next_code, size = reset()
        word = bytes([index])
    out.write(codes[word], size)
    out.write(end, size)
    if out.count:
        out.write(0, 8 - out.count)
    data = bytes(out.out)
    blocks = b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255]
                      for i in range(0, len(data), 255))
    width, height = len(rows[0]), len(rows)
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0xF0 | (table_bits - 1), 0, 0) +
            b"".join(bytes(c) for c in colours) +
            b"," + struct.pack("<HHHHB", 0, 0, width, height, 0) +
            bytes([min_size]) + blocks + b"\0;")


def jpeg(palette, rows):
    """Baseline JPEG, no chroma subsampling, every quantiser 1. Each 8 x 8 block must be of one
    colour: a block is then its DC coefficient alone and decodes to the colour it was given, so
    the file is small and (up to the rounding of the colour conversion) exact."""
    width, height = len(rows[0]), len(rows)
    assert width % 8 == 0 and height % 8 == 0

    def ycbcr(r, g, b):
        return (round(0.299 * r + 0.587 * g + 0.114 * b),
                round(128 - 0.168736 * r - 0.331264 * g + 0.5 * b),
                round(128 + 0.5 * r - 0.418688 * g - 0.081312 * b))

    def segment(marker, body):
        return struct.pack(">BBH", 0xFF, marker, len(body) + 2) + body

    # One DC table: the 12 magnitude categories, 4 bits each; one AC table: end of block, 1 bit.
    dc_table = bytes([0, 0, 0, 12] + [0] * 12) + bytes(range(12))
    ac_table = bytes([1] + [0] * 15) + b"\0"
    out = BitWriter(lsb_first=False)
    previous = [0, 0, 0]
    for top in range(0, height, 8):
        for left in range(0, width, 8):
            index = rows[top][left]
            assert all(row[left:left + 8] == [index] * 8 for row in rows[top:top + 8])
            for c, sample in enumerate(ycbcr(*palette[index])):
                dc = 8 * (sample - 128)  # the DCT of a flat block level-shifted by 128
                diff, previous[c] = dc - previous[c], dc
                category = abs(diff).bit_length()
                out.write(category, 4)  # the DC table's code of each category is the category
                out.write(diff if diff >= 0 else diff + (1 << category) - 1, category)
                out.write(0, 1)  # end of block: every AC coefficient is 0
    if out.count:
        out.write((1 << (8 - out.count)) - 1, 8 - out.count)
    scan = bytes(out.out).replace(b"\xff", b"\xff\0")
    components = b"".join(bytes([c, 0x11, 0]) for c in (1, 2, 3))
    return (b"\xff\xd8" + segment(0xE0, b"JFIF\0\x01\x01\0\0\x01\0\x01\0\0") +
            segment(0xDB, b"\0" + bytes([1] * 64)) +
            segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + components) +
            segment(0xC4, b"\x00" + dc_table + b"\x10" + ac_table) +
            segment(0xDA, b"\x03" + b"".join(bytes([c, 0]) for c in (1, 2, 3)) + b"\0\x3f\0") +
            scan + b"\xff\xd9")


WRITERS = {".png": png, ".jpg": jpeg, ".gif": gif}


def main():
    packages = HERE / "packages"
    packages.mkdir(exist_ok=True)
    (packages / f"{KEY}.txt").write_bytes(package(
        KEY, "5001", "중학 영문법 2학년: 시제, 가정법, 비교", TOPICS,
        [(qtype, answer) for qtype, answer, *_rest in QUESTIONS],
        [f"q{n}.svg" for n in range(1, len(QUESTIONS) + 1)]).encode("cp949"))
    folder = HERE / "pictures" / KEY
    folder.mkdir(parents=True, exist_ok=True)
    for n, (_type, _answer, instruction, sentences, choices) in enumerate(QUESTIONS, 1):
        (folder / f"q{n}.svg").write_text(picture(instruction, sentences, choices),
                                          encoding="utf-8")

    (packages / f"{PICTURE_KEY}.txt").write_bytes(package(
        PICTURE_KEY, "5002", "그림 문제: 색깔과 개수 (PNG, JPEG, GIF)",
        [topic for _type, _answer, topic, *_rest in PICTURE_QUESTIONS],
        [(qtype, answer) for qtype, answer, *_rest in PICTURE_QUESTIONS],
        [name for *_rest, name, _shapes in PICTURE_QUESTIONS]).encode("cp949"))
    folder = HERE / "pictures" / PICTURE_KEY
    folder.mkdir(parents=True, exist_ok=True)
    for *_rest, name, shapes in PICTURE_QUESTIONS:
        (folder / name).write_bytes(WRITERS[pathlib.Path(name).suffix](*canvas(shapes)))


if __name__ == "__main__":
    main()
