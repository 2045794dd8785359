#!/usr/bin/python3
"""Generates kit/fontindex/src/name_decoding_tables.inc: the language-ID tags of name records and
the upper half of the Mac OS Roman character set.

Run from the repository root:  /usr/bin/python3 tools/gen_name_decoding_tables.py
The output is committed; the build does not run this script.
"""

import pathlib
import sys

# Macintosh language codes (decimal) and their tags.
MAC_LANGUAGES = """
0 en, 1 fr, 2 de, 3 it, 4 nl, 5 sv, 6 es, 7 da, 8 pt, 9 nb, 10 he, 11 ja, 12 ar, 13 fi, 14 el,
15 is, 16 mt, 17 tr, 18 hr, 19 zh-Hant, 20 ur, 21 hi, 22 th, 23 ko, 24 lt, 25 pl, 26 hu, 27 et,
28 lv, 29 se, 30 fo, 31 fa, 32 ru, 33 zh-Hans, 34 nl, 35 ga, 36 sq, 37 ro, 38 cs, 39 sk, 40 sl,
41 yi, 42 sr, 43 mk, 44 bg, 45 uk, 46 be, 47 uz, 48 kk, 49 az-Cyrl, 50 az-Arab, 51 hy, 52 ka,
53 mo, 54 ky, 55 tg, 56 tk, 57 mn-Mong, 58 mn-Cyrl, 59 ps, 60 ku, 61 ks, 62 sd, 63 bo, 64 ne,
65 sa, 66 mr, 67 bn, 68 as, 69 gu, 70 pa, 71 or, 72 ml, 73 kn, 74 ta, 75 te, 76 si, 77 my,
78 km, 79 lo, 80 vi, 81 id, 82 tl, 83 ms-Latn, 84 ms-Arab, 85 am, 86 ti, 87 om, 88 so, 89 sw,
90 rw, 91 rn, 92 ny, 93 mg, 94 eo, 128 cy, 129 eu, 130 ca, 131 la, 132 qu, 133 gn, 134 ay,
135 tt, 136 ug, 137 dz, 138 jv-Latn, 139 su-Latn, 140 gl, 141 af, 142 br, 143 iu, 144 gd,
145 gv, 146 ga, 147 to, 148 el, 149 kl, 150 az-Latn, 151 nn
"""

# Windows language IDs (hexadecimal) and their tags.
WINDOWS_LANGUAGES = """
0401 ar-SA, 0402 bg-BG, 0403 ca-ES, 0404 zh-TW, 0405 cs-CZ, 0406 da-DK, 0407 de-DE, 0408 el-GR,
0409 en-US, 040A es-ES_tradnl, 040B fi-FI, 040C fr-FR, 040D he, 040E hu, 040F is-IS, 0410 it-IT,
0411 ja-JP, 0412 ko-KR, 0413 nl-NL, 0414 nb-NO, 0415 pl-PL, 0416 pt-BR, 0417 rm-CH, 0418 ro-RO,
0419 ru-RU, 041A hr-HR, 041B sk-SK, 041C sq-AL, 041D sv-SE, 041E th-TH, 041F tr-TR, 0420 ur-PK,
0421 id-ID, 0422 uk-UA, 0423 be-BY, 0424 sl-SI, 0425 et-EE, 0426 lv-LV, 0427 lt-LT,
0428 tg-Cyrl-TJ, 0429 fa-IR, 042A vi-VN, 042B hy-AM, 042C az-Latn-AZ, 042D eu-ES, 042E hsb-DE,
042F mk-MK, 0432 tn-ZA, 0434 xh-ZA, 0435 zu-ZA, 0436 af-ZA, 0437 ka-GE, 0438 fo-FO, 0439 hi-IN,
043A mt-MT, 043B se-NO, 043E ms-MY, 043F kk-KZ, 0440 ky-KG, 0441 sw-KE, 0442 tk-TM, 0443 uz,
0444 tt-RU, 0445 bn-IN, 0446 pa-IN, 0447 gu-IN, 0448 or-IN, 0449 ta-IN, 044A te-IN, 044B kn-IN,
044C ml-IN, 044D as-IN, 044E mr-IN, 044F sa-IN, 0450 mn-Cyrl, 0451 bo-CN, 0452 cy-GB,
0453 km-KH, 0454 lo-LA, 0456 gl-ES, 0457 kok-IN, 045A syr-SY, 045B si-LK, 045D iu-Cans-CA,
045E am-ET, 0461 ne-NP, 0462 fy-NL, 0463 ps-AF, 0464 fil-PH, 0465 dv-MV, 0468 ha-Latn-NG,
046A yo-NG, 046B quz-BO, 046C nso-ZA, 046D ba-RU, 046E lb-LU, 046F kl-GL, 0470 ig-NG,
0478 ii-CN, 047A arn-CL, 047C moh-CA, 047E br-FR, 0480 ug-CN, 0481 mi-NZ, 0482 oc-FR,
0483 co-FR, 0484 gsw-FR, 0485 sah-RU, 0486 qut-GT, 0487 rw-RW, 0488 wo-SN, 048C prs-AF,
0491 gd-GB, 0801 ar-IQ, 0804 zh-Hans, 0807 de-CH, 0809 en-GB, 080A es-MX, 080C fr-BE,
0810 it-CH, 0813 nl-BE, 0814 nn-NO, 0816 pt-PT, 081A sr-Latn-CS, 081D sv-FI, 082C az-Cyrl-AZ,
082E dsb, 083B se-SE, 083C ga-IE, 083E ms-BN, 0843 uz-Cyrl-UZ, 0845 bn-BD, 0850 mn-Mong-CN,
085D iu-Latn-CA, 085F tzm-Latn-DZ, 086B quz-EC, 0C01 ar-EG, 0C04 zh-Hant, 0C07 de-AT,
0C09 en-AU, 0C0A es-ES, 0C0C fr-CA, 0C1A sr-Cyrl-CS, 0C3B se-FI, 0C6B quz-PE, 1001 ar-LY,
1004 zh-SG, 1007 de-LU, 1009 en-CA, 100A es-GT, 100C fr-CH, 101A hr-BA, 103B smj-NO, 1401 ar-DZ,
1404 zh-MO, 1407 de-LI, 1409 en-NZ, 140A es-CR, 140C fr-LU, 141A bs, 143B smj, 1801 ar-MA,
1809 en-IE, 180A es-PA, 180C fr-MC, 181A sr-Latn-BA, 183B sma-NO, 1C01 ar-TN, 1C09 en-ZA,
1C0A es-DO, 1C1A sr-Cyrl-BA, 1C3B sma, 2001 ar-OM, 2009 en-JM, 200A es-VE, 201A bs-Cyrl,
203B sms, 2401 ar-YE, 2409 en-029, 240A es-CO, 241A sr-Latn-RS, 243B smn-FI, 2801 ar-SY,
2809 en-BZ, 280A es-PE, 281A sr-Cyrl-RS, 2C01 ar-JO, 2C09 en-TT, 2C0A es-AR, 2C1A sr-Latn-ME,
3001 ar-LB, 3009 en-ZW, 300A es-EC, 301A sr-Cyrl-ME, 3401 ar-KW, 3409 en-PH, 340A es-CL,
3801 ar-AE, 380A es-UY, 3C01 ar-BH, 3C0A es-PY, 4001 ar-QA, 4009 en-IN, 400A es-BO, 4409 en-MY,
440A es-SV, 4809 en-SG, 480A es-HN, 4C0A es-NI, 500A es-PR, 540A es-US
"""

OUTPUT = pathlib.Path("kit/fontindex/src/name_decoding_tables.inc")


def parse(text, base):
    pairs = {}
    for item in " ".join(text.split()).split(", "):
        number, tag = item.split(" ")
        key = int(number, base)
        if key in pairs:
            sys.exit(f"language ID {number} listed twice")
        pairs[key] = tag
    return pairs


def mac_roman_high():
    # Python's mac_roman codec follows Apple's current table (0xDB is the euro sign, 0xF0 the
    # Apple logo in the private use area).
    chars = bytes(range(0x80, 0x100)).decode("mac_roman")
    assert chars[0xDB - 0x80] == "\u20ac" and chars[0xF0 - 0x80] == "\uf8ff"
    return [ord(c) for c in chars]


def main():
    mac = parse(MAC_LANGUAGES, 10)
    windows = parse(WINDOWS_LANGUAGES, 16)
    if set(mac) & set(windows):
        sys.exit("Macintosh and Windows language numbers overlap")
    table = sorted({**mac, **windows}.items())
    if len(table) != 330:
        sys.exit(f"expected 330 language entries, found {len(table)}")
    lines = [
        "// Generated by tools/gen_name_decoding_tables.py; do not edit.",
        "// Language tags of name records by language ID (Macintosh codes and Windows IDs share one",
        "// table: their numbers do not overlap), ascending by ID; then Mac OS Roman bytes 0x80 to 0xFF.",
        "",
        f"inline constexpr LanguageIdTag kLanguageIdTags[{len(table)}] = {{",
    ]
    lines += [f'    {{0x{key:04X}, "{tag}"}},' for key, tag in table]
    lines += ["};", "", "inline constexpr char16_t kMacRomanHigh[128] = {"]
    high = mac_roman_high()
    for row in range(0, 128, 8):
        lines.append("    " + " ".join(f"0x{c:04X}," for c in high[row:row + 8]))
    lines += ["};", ""]
    OUTPUT.write_text("\n".join(lines))


if __name__ == "__main__":
    main()
