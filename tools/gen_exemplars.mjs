#!/usr/bin/env node
// Generates data/exemplars/exemplars.inc, the language exemplar table the coverage measures
// faces against, from the CLDR 48.2 main exemplar characters.
//
// Run by hand (never by the build): `node tools/gen_exemplars.mjs`. It installs
// cldr-misc-full@48.2.0 into a temporary folder, reads the exemplar sets of the 31 catalogue
// languages, splits multi-character elements into single characters, removes repeats, sorts by
// code point, checks every row against the rows we expect (and the Han rows against their
// counts and bounds), and writes the table only when all rows agree.

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const PACKAGE = 'cldr-misc-full';
const VERSION = '48.2.0';
const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const output = join(root, 'data', 'exemplars', 'exemplars.inc');

// Expected rows: ranges are inclusive [first, last]; a single number is one code point.
// `han` rows give their Han part as a count and bounds instead of a list.
const r = (a, b = a) => [a, b];
const oddFrom = (a, b) => {
  const out = [];
  for (let c = a; c <= b; c += 2) out.push(r(c));
  return out;
};
const ROWS = [
  { code: 'ar', script: 'Arab', locale: 'ar', count: 45,
    ranges: [r(0x621, 0x63a), r(0x641, 0x652), r(0x670)] },
  { code: 'en', script: 'Latn', locale: 'en', count: 26, ranges: [r(0x61, 0x7a)] },
  { code: 'fr', script: 'Latn', locale: 'fr', count: 42,
    ranges: [r(0x61, 0x7a), r(0xe0), r(0xe2), r(0xe6, 0xeb), r(0xee), r(0xef), r(0xf4), r(0xf9),
             r(0xfb), r(0xfc), r(0xff), r(0x153)] },
  { code: 'fa', script: 'Arab', locale: 'fa', count: 43,
    ranges: [r(0x621, 0x624), r(0x626, 0x63a), r(0x641), r(0x642), r(0x644, 0x648),
             r(0x64b, 0x64d), r(0x651), r(0x654), r(0x67e), r(0x686), r(0x698), r(0x6a9),
             r(0x6af), r(0x6cc)] },
  { code: 'ur', script: 'Arab', locale: 'ur', count: 38,
    ranges: [r(0x621), r(0x627), r(0x628), r(0x62a, 0x63a), r(0x641), r(0x642), r(0x644, 0x646),
             r(0x648), r(0x679), r(0x67e), r(0x686), r(0x688), r(0x691), r(0x698), r(0x6a9),
             r(0x6af), r(0x6be), r(0x6c1), r(0x6cc), r(0x6d2)] },
  { code: 'he', script: 'Hebr', locale: 'he', count: 27, ranges: [r(0x5d0, 0x5ea)] },
  { code: 'de', script: 'Latn', locale: 'de', count: 30,
    ranges: [r(0x61, 0x7a), r(0xdf), r(0xe4), r(0xf6), r(0xfc)] },
  { code: 'es', script: 'Latn', locale: 'es', count: 33,
    ranges: [r(0x61, 0x7a), r(0xe1), r(0xe9), r(0xed), r(0xf1), r(0xf3), r(0xfa), r(0xfc)] },
  { code: 'it', script: 'Latn', locale: 'it', count: 32,
    ranges: [r(0x61, 0x7a), r(0xe0), r(0xe8), r(0xe9), r(0xec), r(0xf2), r(0xf9)] },
  { code: 'pt', script: 'Latn', locale: 'pt', count: 39,
    ranges: [r(0x61, 0x7a), r(0xe0, 0xe3), r(0xe7), r(0xe9), r(0xea), r(0xed), r(0xf2, 0xf5),
             r(0xfa)] },
  { code: 'tr', script: 'Latn', locale: 'tr', count: 30,
    ranges: [r(0x61, 0x70), r(0x72, 0x76), r(0x79), r(0x7a), r(0xe7), r(0xf6), r(0xfc),
             r(0x11f), r(0x130), r(0x131), r(0x15f)] },
  { code: 'ru', script: 'Cyrl', locale: 'ru', count: 33, ranges: [r(0x430, 0x44f), r(0x451)] },
  { code: 'uk', script: 'Cyrl', locale: 'uk', count: 34,
    ranges: [r(0x2bc), r(0x430, 0x449), r(0x44c), r(0x44e), r(0x44f), r(0x454), r(0x456),
             r(0x457), r(0x491)] },
  { code: 'el', script: 'Grek', locale: 'el', count: 36, ranges: [r(0x390), r(0x3ac, 0x3ce)] },
  { code: 'hi', script: 'Deva', locale: 'hi', count: 67,
    ranges: [r(0x901, 0x903), r(0x905, 0x90d), r(0x90f, 0x911), r(0x913, 0x928), r(0x92a, 0x930),
             r(0x932), r(0x933), r(0x935, 0x939), r(0x93c, 0x943), r(0x945), r(0x947, 0x949),
             r(0x94b, 0x94d), r(0x950)] },
  { code: 'bn', script: 'Beng', locale: 'bn', count: 68,
    ranges: [r(0x981, 0x983), r(0x985, 0x98c), r(0x98f), r(0x990), r(0x993, 0x9a8),
             r(0x9aa, 0x9b0), r(0x9b2), r(0x9b6, 0x9b9), r(0x9bc, 0x9c4), r(0x9c7), r(0x9c8),
             r(0x9cb, 0x9ce), r(0x9d7), r(0x9e0, 0x9e3), r(0x9fa)] },
  { code: 'ta', script: 'Taml', locale: 'ta', count: 47,
    ranges: [r(0xb83), r(0xb85, 0xb8a), r(0xb8e, 0xb90), r(0xb92, 0xb95), r(0xb99), r(0xb9a),
             r(0xb9c), r(0xb9e), r(0xb9f), r(0xba3), r(0xba4), r(0xba8, 0xbaa), r(0xbae, 0xbb5),
             r(0xbb7, 0xbb9), r(0xbbe, 0xbc2), r(0xbc6, 0xbc8), r(0xbca, 0xbcd)] },
  { code: 'th', script: 'Thai', locale: 'th', count: 73, ranges: [r(0xe01, 0xe3a), r(0xe40, 0xe4e)] },
  { code: 'zh-Hans', script: 'Hans', locale: 'zh', count: 2210, ranges: [],
    han: { count: 2210, first: 0x4e00, last: 0x9f9f } },
  { code: 'zh-Hant', script: 'Hant', locale: 'zh-Hant', count: 2179, ranges: [],
    han: { count: 2179, first: 0x4e00, last: 0x9f9c } },
  { code: 'ja', script: 'Jpan', locale: 'ja', count: 2311,
    ranges: [r(0x3005), r(0x3041, 0x3093), r(0x309d), r(0x309e), r(0x30a1, 0x30f6),
             r(0x30fc, 0x30fe)],
    han: { count: 2136, first: 0x4e00, last: 0x9f62 } },
  { code: 'ko', script: 'Kore', locale: 'ko', count: 11172, ranges: [r(0xac00, 0xd7a3)] },
  { code: 'am', script: 'Ethi', locale: 'am', count: 282,
    ranges: [r(0x1200, 0x1206), r(0x1208, 0x1246), r(0x1248), r(0x124a, 0x124d), r(0x1260, 0x1286),
             r(0x1288), r(0x128a, 0x128d), r(0x1290, 0x12ae), r(0x12b0), r(0x12b2, 0x12b5),
             r(0x12b8, 0x12be), r(0x12c8, 0x12ce), r(0x12d0, 0x12d6), r(0x12d8, 0x12ee),
             r(0x12f0, 0x12f7), r(0x1300, 0x130e), r(0x1310), r(0x1312, 0x1315),
             r(0x1320, 0x1346), r(0x1348, 0x1357)] },
  { code: 'hy', script: 'Armn', locale: 'hy', count: 38, ranges: [r(0x561, 0x586)] },
  { code: 'ka', script: 'Geor', locale: 'ka', count: 33, ranges: [r(0x10d0, 0x10f0)] },
  { code: 'ms', script: 'Latn', locale: 'ms', count: 26, ranges: [r(0x61, 0x7a)] },
  { code: 'id', script: 'Latn', locale: 'id', count: 26, ranges: [r(0x61, 0x7a)] },
  { code: 'sw', script: 'Latn', locale: 'sw', count: 24,
    ranges: [r(0x61, 0x70), r(0x72, 0x77), r(0x79), r(0x7a)] },
  { code: 'vi', script: 'Latn', locale: 'vi', count: 89,
    ranges: [r(0x61, 0x65), r(0x67, 0x69), r(0x6b, 0x76), r(0x78), r(0x79), r(0xe0, 0xe3),
             r(0xe8, 0xea), r(0xec), r(0xed), r(0xf2, 0xf5), r(0xf9), r(0xfa), r(0xfd), r(0x103),
             r(0x111), r(0x129), r(0x169), r(0x1a1), r(0x1b0), ...oddFrom(0x1ea1, 0x1ef9)] },
  { code: 'pl', script: 'Latn', locale: 'pl', count: 32,
    ranges: [r(0x61, 0x70), r(0x72, 0x75), r(0x77), r(0x79), r(0x7a), r(0xf3), r(0x105), r(0x107),
             r(0x119), r(0x142), r(0x144), r(0x15b), r(0x17a), r(0x17c)] },
  { code: 'nl', script: 'Latn', locale: 'nl', count: 37,
    ranges: [r(0x61, 0x7a), r(0xe1), r(0xe4), r(0xe9), r(0xeb), r(0xed), r(0xef), r(0xf3), r(0xf6),
             r(0xfa), r(0xfc), r(0x301)] },
];

// The UnicodeSet syntax CLDR uses for exemplar sets: single characters (optionally escaped),
// ranges a-z and strings {abc}, separated by optional white space. Anything else is refused,
// so a new construct in a later CLDR release cannot slip through unnoticed.
function parseUnicodeSet(text) {
  const cps = [...text];
  if (cps[0] !== '[' || cps[cps.length - 1] !== ']') throw new Error(`not a set: ${text}`);
  let i = 1;
  const end = cps.length - 1;
  const members = [];
  const readChar = () => {
    let c = cps[i++];
    if (c !== '\\') return c.codePointAt(0);
    c = cps[i++];
    if (c === 'u') {
      const hex = cps.slice(i, i + 4).join('');
      i += 4;
      return parseInt(hex, 16);
    }
    if (c === 'U') {
      const hex = cps.slice(i, i + 8).join('');
      i += 8;
      return parseInt(hex, 16);
    }
    if (c === 'x' && cps[i] === '{') {
      const close = cps.indexOf('}', i);
      const hex = cps.slice(i + 1, close).join('');
      i = close + 1;
      return parseInt(hex, 16);
    }
    return c.codePointAt(0);
  };
  while (i < end) {
    const c = cps[i];
    if (/\s/u.test(c)) {
      ++i;
      continue;
    }
    if (c === '[' || c === ']' || c === '$' || c === '&') throw new Error(`unsupported set syntax in ${text}`);
    if (c === '{') {
      const close = cps.indexOf('}', i);
      if (close < 0) throw new Error(`unclosed string in ${text}`);
      for (const s of cps.slice(i + 1, close)) members.push(s.codePointAt(0));
      i = close + 1;
      continue;
    }
    const first = readChar();
    if (cps[i] === '-' && i + 1 < end) {
      ++i;
      const last = readChar();
      if (last < first) throw new Error(`bad range in ${text}`);
      for (let cp = first; cp <= last; ++cp) members.push(cp);
    } else {
      members.push(first);
    }
  }
  return [...new Set(members)].sort((a, b) => a - b);
}

const hex = (cp) => 'U+' + cp.toString(16).toUpperCase().padStart(4, '0');
const isHan = (cp) => cp >= 0x4e00 && cp <= 0x9fff;

function expand(ranges) {
  const out = [];
  for (const [a, b] of ranges) for (let c = a; c <= b; ++c) out.push(c);
  return out;
}

function sameList(a, b) {
  return a.length === b.length && a.every((x, k) => x === b[k]);
}

function describeDifference(got, want) {
  const g = new Set(got);
  const w = new Set(want);
  const extra = got.filter((c) => !w.has(c)).map(hex);
  const lacking = want.filter((c) => !g.has(c)).map(hex);
  return `extra [${extra.join(' ')}] lacking [${lacking.join(' ')}]`;
}

function check(row, chars) {
  const problems = [];
  if (chars.length !== row.count) problems.push(`count ${chars.length}, expected ${row.count}`);
  const listed = row.han ? chars.filter((c) => !isHan(c)) : chars;
  const want = expand(row.ranges);
  if (!sameList(listed, want)) problems.push(describeDifference(listed, want));
  if (row.han) {
    const han = chars.filter(isHan);
    if (han.length !== row.han.count) problems.push(`Han count ${han.length}, expected ${row.han.count}`);
    if (han.some((c) => c < row.han.first || c > row.han.last))
      problems.push(`Han characters outside ${hex(row.han.first)}..${hex(row.han.last)}`);
  }
  return problems;
}

function cString(chars) {
  // Raw UTF-8 in pieces of 32 characters; combining marks stay readable after a line start.
  const pieces = [];
  for (let k = 0; k < chars.length; k += 32)
    pieces.push(String.fromCodePoint(...chars.slice(k, k + 32)));
  return pieces.map((p) => `     "${p}"`).join('\n');
}

function main() {
  const dir = mkdtempSync(join(tmpdir(), 'tolvane-cldr-'));
  try {
    execFileSync('npm', ['install', '--prefix', dir, '--no-audit', '--no-fund', '--no-save',
                         `${PACKAGE}@${VERSION}`], { stdio: 'inherit' });
    const pkgDir = join(dir, 'node_modules', PACKAGE);
    const version = JSON.parse(readFileSync(join(pkgDir, 'package.json'), 'utf8')).version;
    if (version !== VERSION) throw new Error(`installed ${PACKAGE} ${version}, expected ${VERSION}`);

    let failed = false;
    const lines = [];
    for (const row of ROWS) {
      const file = join(pkgDir, 'main', row.locale, 'characters.json');
      const json = JSON.parse(readFileSync(file, 'utf8'));
      const chars = parseUnicodeSet(json.main[row.locale].characters.exemplarCharacters);
      const problems = check(row, chars);
      if (problems.length) {
        failed = true;
        console.error(`${row.code}: ${problems.join('; ')}`);
      }
      lines.push(`    // ${row.code}: ${chars.length} characters, ${hex(chars[0])} to ${hex(chars[chars.length - 1])}`);
      lines.push(`    {"${row.code}", "${row.script}",\n${cString(chars)}},`);
    }
    if (failed) throw new Error('the exemplar data does not match the expected rows; nothing written');

    const text = [
      `// Generated by tools/gen_exemplars.mjs from ${PACKAGE} ${VERSION} (CLDR main exemplar`,
      '// characters, split into single characters, without repeats, ascending). Do not edit.',
      '// Rows: code, script tag, characters (UTF-8), in catalogue order.',
      ...lines,
      '',
    ].join('\n');
    mkdirSync(dirname(output), { recursive: true });
    writeFileSync(output, text);
    console.log(`wrote ${output}: ${ROWS.length} rows`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

main();
