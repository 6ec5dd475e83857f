#!/usr/bin/env node
// SPDX-License-Identifier: MIT
// Differential test of the C++ URL parser against Node's URL: the vendored vectors' inputs plus
// generated ones go through url_cli and through `new URL`, and every href or failure that differs
// is printed. Exits 1 on any difference that is not explained below, 2 on a usage or set-up error.
//
//   node core/tests/net/url_differential.mjs <url_cli> [--count N] [--seed S] [--testdata DIR]
//
// A difference is accepted, and counted in the summary, only when one of these explains it:
// - a vector input listed in url_known_gaps.h (read through `url_cli --known-gaps`);
// - a vector on which ours gives the vector's expected result and Node does not;
// - a vector listed as superseded in url_known_gaps.h on which ours gives the Standard's result of
//   today;
// - a generated input that matches one of the rules in EXPLAINED below: a change of the Standard
//   that Node 20 predates, or a fault of Node 20's parser. url_test.cpp pins the standard's result for each of them, so a fault of ours in the
//   same place would still show there.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import path from "node:path";
import punycode from "node:punycode";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArguments(argv) {
  const options = {
    cli: undefined,
    count: 20000,
    seed: 1,
    testdata: path.resolve(here, "data"),
  };
  for (let i = 0; i < argv.length; i++) {
    const arg = argv[i];
    if (arg === "--count") options.count = Number(argv[++i]);
    else if (arg === "--seed") options.seed = Number(argv[++i]);
    else if (arg === "--testdata") options.testdata = argv[++i];
    else if (options.cli === undefined) options.cli = arg;
    else throw new Error(`unexpected argument ${arg}`);
  }
  if (options.cli === undefined)
    throw new Error("the path of url_cli is required");
  if (!Number.isInteger(options.count) || options.count < 0)
    throw new Error("--count takes a whole number");
  if (!Number.isInteger(options.seed))
    throw new Error("--seed takes a whole number");
  return options;
}

// mulberry32: small, seedable, good enough to spread choices; a run is repeatable from its seed.
function makeRandom(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const below = (n) => Math.floor(next() * n);
  return {
    chance: (p) => next() < p,
    pick: (list) => list[below(list.length)],
    below,
  };
}

// Symbols that UTS #46 allows in a host and IDNA2008 does not.
const IDNA2008_SYMBOLS = ["\u2603", "\u2020", "\u2248", "\u{1F600}"];

// The generator's tables stay compact, a line per group rather than per item.
// prettier-ignore
const SCHEMES = ['http', 'https', 'HTTPS', 'hTtP', 'ws', 'wss', 'ftp', 'file', 'FILE', 'foo', 'sc', 'mailto',
  'data', 'about', 'javascript', 'blob', 'a+b-c.d', '1x', 'h ttp', ''];
// prettier-ignore
const AFTER_SCHEME = ['://', ':/', ':', ':\\\\', ':/\\', ':///', '://///', '//', ''];
// prettier-ignore
const USERINFO = ['', '', '', 'user@', 'u:p@', ':@', '@', 'a@b@', 'a:b:c@', '%40@', '\u00fc:\u00df@',
  'us er:pa ss@', 'a%zz@', ':pass@'];
// prettier-ignore
const HOSTS = [
  'example.com', 'EXAMPLE.COM', 'a.b.c', 'localhost', 'LocalHost', 'xn--zca', 'XN--ZCA', 'xn--bcher-kva',
  'b\u00fccher.de', '\u00df', '\u4e2d\u56fd', '\u043f\u0440\u0438\u043c\u0435\u0440', '\u00e9.example',
  'ab--\u00df', '-\u00df', '\u00df-', 'xn--a', 'xn--', 'ex%2Ecom', '%41%42', '%zz', '%00', 'a%2eb', 'a b',
  '\uff21\uff22\uff0ecom', 'a\u3002b', 'a\u00adb', 'a\u200db', '127.0.0.1', '0x7f.1', '0177.0.0.1', '4294967295',
  '4294967296', '1.2.3', '1.2.3.4.', '1.2.3.4.5', '256.0.0.1', '0x', '09', '1.2.0x', 'a.1', '1.a', '0..1',
  '[::1]', '[::ffff:1.2.3.4]', '[1:2:3:4:5:6:7:8]', '[1::2::3]', '[::1', '[::1.2.3]', '[0:0:0:0:0:0:0:0]',
  '[1:0:0:2:0:0:0:3]', '[::127.0.0.01]', '[FFFF::]', '[1:2:3:4:5:6:7::]', '[]', '[:]', '', '', 'C:', 'c|',
  ...IDNA2008_SYMBOLS,
];
// prettier-ignore
const PORTS = ['', '', '', ':', ':80', ':443', ':21', ':0', ':65535', ':65536', ':99999', ':8o', ':0080', ': 1'];
// prettier-ignore
const SEGMENTS = ['.', '..', '%2e', '%2E%2e', '.%2E', 'a', 'B', 'C:', 'c|', 'C|', '', '\u00e9', 'a b', '%', '%2f',
  '%zz', '{}', '^', '`', '"', '<>', '\u2603', '\u{1F600}', '~', '@', ':', ';x=1'];
// prettier-ignore
const NOISE = ['\t', '\n', '\r', ' ', '\u0000', '\u001f', '\u007f', '%', '@', ':', '/', '\\', '?', '#', '[', ']',
  '.', '-', '+', '\u00e9', '\u00df', '\u4e2d', '\u2603', '\u{1F600}', '\u00ad', '\u200d', '\ufeff', '\uff0e',
  '\u3002', '\ufffd', '\u0130', '\u212a'];
// prettier-ignore
const BASES = [null, null, 'http://example.com/a/b?c#d', 'https://u:p@h:8080/a/b/', 'file:///C:/x/y',
  'file://host/dir/file', 'sc://host/p/q', 'about:blank', 'mailto:x@y', 'http://[::1]/'];

function generate(random) {
  const part = [];
  if (random.chance(0.85))
    part.push(random.pick(SCHEMES) + random.pick(AFTER_SCHEME));
  else if (random.chance(0.5)) part.push(random.pick(["//", "/", "\\\\", ""]));
  part.push(random.pick(USERINFO), random.pick(HOSTS), random.pick(PORTS));
  const segments = random.below(5);
  for (let i = 0; i < segments; i++)
    part.push(random.pick(["/", "/", "\\"]) + random.pick(SEGMENTS));
  if (random.chance(0.3))
    part.push(
      "?" + random.pick(SEGMENTS) + random.pick(["", "&b=\u00e9", "'", "?"]),
    );
  if (random.chance(0.3))
    part.push("#" + random.pick(SEGMENTS) + random.pick(["", "#", " x"]));
  let input = part.join("");
  const noise = random.below(3);
  for (let i = 0; i < noise; i++) {
    const at = random.below(input.length + 1);
    input = input.slice(0, at) + random.pick(NOISE) + input.slice(at);
  }
  if (random.chance(0.1))
    input =
      random.pick([" ", "\u0000", "\t"]) +
      input +
      random.pick([" ", "\u001f", ""]);
  return { input, base: random.pick(BASES) };
}

const PARTS = [
  "href",
  "protocol",
  "username",
  "password",
  "host",
  "hostname",
  "port",
  "pathname",
  "search",
  "hash",
];

function nodeResult(input, base) {
  try {
    const url = new URL(input, base ?? undefined);
    return Object.fromEntries(PARTS.map((part) => [part, url[part]]));
  } catch {
    return { failure: true };
  }
}

function loadVectors(testdata) {
  const cases = [];
  const urls = JSON.parse(
    readFileSync(path.join(testdata, "urltestdata.json"), "utf8"),
  );
  for (const vector of urls) {
    if (typeof vector !== "object") continue;
    cases.push({
      source: "urltestdata.json",
      key: vector.input,
      input: vector.input,
      base: vector.base,
      expected: vector.failure ? { failure: true } : { href: vector.href },
    });
  }
  const hosts = JSON.parse(
    readFileSync(path.join(testdata, "toascii.json"), "utf8"),
  );
  for (const vector of hosts) {
    if (typeof vector !== "object") continue;
    const input = `https://${vector.input}/x`;
    cases.push({
      source: "toascii.json",
      key: vector.input,
      input,
      base: null,
      expected:
        vector.output === null
          ? { failure: true }
          : { href: `https://${vector.output}/x` },
    });
  }
  return cases;
}

function runCli(cli, args, stdin) {
  const run = spawnSync(cli, args, {
    input: stdin,
    encoding: "utf8",
    maxBuffer: 1 << 30,
  });
  if (run.error) throw run.error;
  if (run.status !== 0)
    throw new Error(`${cli} exited with ${run.status}: ${run.stderr}`);
  return run.stdout;
}

const sameOutcome = (a, b) =>
  a.failure
    ? b.failure === true || typeof b.failure === "string"
    : a.href === b.href;
const describe = (r) =>
  r.failure
    ? `failure${typeof r.failure === "string" ? ` (${r.failure})` : ""}`
    : r.href;

// Punycode decoding by Node's own punycode module (RFC 3492), independent of the parser under test.
function decodeLabel(label) {
  try {
    return punycode.decode(label.slice("xn--".length));
  } catch {
    return null;
  }
}
const punycodeLabels = (hostname) =>
  hostname.split(".").filter((label) => label.startsWith("xn--"));
const sameExcept = (ours, node, key) =>
  [
    "protocol",
    "username",
    "password",
    "host",
    "search",
    "hash",
    "pathname",
  ].every((k) => k === key || ours[k] === node[k]);
const bothParsed = (ours, node) => !ours.failure && !node.failure;
// Ours kept a subset of Node's path segments, each as Node wrote it, except that a drive letter
// that became the first segment is normalised ("c|" to "c:"): Node only failed to remove some.
function pathIsPartOf(ours, node) {
  const kept = ours.pathname.split("/");
  const same = (k, n) => k === n || (/^[A-Za-z]:$/.test(k) && n === `${k[0]}|`);
  let next = 0;
  for (const segment of node.pathname.split("/"))
    if (next < kept.length && same(kept[next], segment)) next++;
  return next === kept.length;
}

const EXPLAINED = [
  {
    reason:
      'Node fault: keeps an "xn--" label that is not Punycode for a non-ASCII label (leading "-", or ASCII only)',
    applies: (c, ours, node) =>
      ours.failure === "invalid domain" &&
      !node.failure &&
      punycodeLabels(node.hostname).some(
        (label) => !/[^\x00-\x7f]/.test(decodeLabel(label) ?? ""),
      ),
  },
  {
    reason:
      'newer Standard: an ASCII host is kept as written although Node refuses its "xn--" label',
    applies: (c, ours, node) => {
      if (
        ours.failure ||
        !node.failure ||
        punycodeLabels(ours.hostname).length === 0
      )
        return false;
      // The host stands in the input as written (tabs and newlines go first, as in the parser),
      // and Node takes the input once it is replaced.
      const input = c.input.replace(/[\t\n\r]/g, "");
      const at = input
        .replace(/[A-Z]/g, (ch) => ch.toLowerCase())
        .indexOf(ours.hostname);
      if (at < 0) return false;
      const replaced =
        input.slice(0, at) + "example" + input.slice(at + ours.hostname.length);
      return !nodeResult(replaced, c.base).failure;
    },
  },
  {
    reason: 'newer Standard: "^" in a path is percent-encoded (Node keeps it)',
    applies: (c, ours, node) =>
      bothParsed(ours, node) &&
      sameExcept(ours, node, "pathname") &&
      ours.pathname === node.pathname.replaceAll("^", "%5E") &&
      ours.pathname !== node.pathname,
  },
  {
    reason:
      'newer Standard: a space ending an opaque path before "?" or "#" is encoded as %20',
    applies: (c, ours, node) =>
      bothParsed(ours, node) &&
      sameExcept(ours, node, "pathname") &&
      !ours.pathname.startsWith("/") &&
      ours.pathname.endsWith("%20") &&
      node.pathname === `${ours.pathname.slice(0, -3)} `,
  },
  {
    reason:
      'Node fault: resolves a relative input holding "#" against a base with an opaque path',
    applies: (c, ours, node) =>
      ours.failure === "relative URL with an opaque base" &&
      !node.failure &&
      c.input.includes("#"),
  },
  {
    reason:
      'Node fault: leaves "." or ".." segments in a path (after a segment such as ".+.")',
    applies: (c, ours, node) =>
      bothParsed(ours, node) &&
      sameExcept(ours, node, "pathname") &&
      node.pathname.startsWith("/") &&
      node.pathname
        .split("/")
        .some((segment) => /^(\.|%2e){1,2}$/i.test(segment)) &&
      pathIsPartOf(ours, node),
  },
  {
    reason:
      'Node fault: drops the empty segment that ".." leaves as the whole of a non-special path',
    applies: (c, ours, node) =>
      bothParsed(ours, node) &&
      sameExcept(ours, node, "pathname") &&
      ours.pathname === "/" &&
      node.pathname === "",
  },
  {
    reason:
      'Node fault: will not remove a file path segment that only starts like a drive letter ("a:b")',
    applies: (c, ours, node) =>
      bothParsed(ours, node) &&
      ours.protocol === "file:" &&
      sameExcept(ours, node, "pathname") &&
      /^\/[A-Za-z][:|][^/]/.test(node.pathname) &&
      pathIsPartOf(ours, node),
  },
];

function main() {
  const options = parseArguments(process.argv.slice(2));
  const gaps = JSON.parse(runCli(options.cli, ["--known-gaps"], ""));
  const gapOf = (c) =>
    gaps.find((gap) => gap.file === c.source && gap.input === c.key);
  const isKnownGap = (c) =>
    gapOf(c)?.now === undefined && gapOf(c) !== undefined;
  // A vector the Standard has changed since: ours must give what it says now.
  const hrefNow = (c) => {
    const now = gapOf(c)?.now;
    if (now === undefined) return undefined;
    return c.source === "toascii.json" ? `https://${now}/x` : now;
  };

  const random = makeRandom(options.seed);
  const cases = loadVectors(options.testdata);
  const vectorCount = cases.length;
  for (let i = 0; i < options.count; i++)
    cases.push({ source: "generated", ...generate(random) });
  // Lone surrogates cannot travel as UTF-8; the URL API turns them into U+FFFD anyway.
  for (const c of cases) {
    c.input = c.input.toWellFormed();
    if (c.base !== null) c.base = c.base.toWellFormed();
  }

  const stdin =
    cases
      .map((c) => JSON.stringify({ input: c.input, base: c.base }))
      .join("\n") + "\n";
  const lines = runCli(options.cli, [], stdin).trimEnd().split("\n");
  if (lines.length !== cases.length) {
    console.error(
      `url_differential: ${lines.length} results for ${cases.length} inputs`,
    );
    return 2;
  }

  const accepted = new Map();
  const accept = (reason) =>
    accepted.set(reason, (accepted.get(reason) ?? 0) + 1);
  const differences = [];
  cases.forEach((c, i) => {
    const ours = JSON.parse(lines[i]);
    if (ours.error)
      throw new Error(`url_cli could not read input ${i}: ${ours.error}`);
    const node = nodeResult(c.input, c.base);
    if (sameOutcome(ours, node)) return;
    if (c.source !== "generated" && isKnownGap(c))
      return accept("known gap (url_known_gaps.h)");
    if (
      c.source !== "generated" &&
      hrefNow(c) !== undefined &&
      ours.href === hrefNow(c)
    ) {
      return accept(
        "the Standard has changed this vector since; ours gives its result of today",
      );
    }
    if (
      c.expected &&
      sameOutcome(c.expected, ours) &&
      !sameOutcome(c.expected, node)
    ) {
      return accept("Node differs from the vectors; ours matches them");
    }
    const rule =
      c.source === "generated" &&
      EXPLAINED.find((r) => r.applies(c, ours, node));
    if (rule) return accept(rule.reason);
    // Node's path faults also show on paths holding "^", which ours encodes: judge those on Node's
    // path with "^" encoded as well.
    if (
      c.source === "generated" &&
      !node.failure &&
      node.pathname.includes("^")
    ) {
      const encoded = {
        ...node,
        pathname: node.pathname.replaceAll("^", "%5E"),
      };
      const both = EXPLAINED.find((r) => r.applies(c, ours, encoded));
      if (both) return accept(`${both.reason}, on a path with "^"`);
    }
    differences.push({ c, ours, node });
  });

  for (const { c, ours, node } of differences) {
    console.log(
      `DIFF [${c.source}] input=${JSON.stringify(c.input)} base=${JSON.stringify(c.base)}`,
    );
    console.log(`  ours: ${describe(ours)}`);
    console.log(`  node: ${describe(node)}`);
  }
  console.log(
    `url_differential: ${vectorCount} vector inputs, ${options.count} generated (seed ${options.seed}), ` +
      `node ${process.version}`,
  );
  for (const [reason, count] of accepted)
    console.log(`  accepted: ${count} x ${reason}`);
  console.log(`  unexplained differences: ${differences.length}`);
  return differences.length === 0 ? 0 : 1;
}

try {
  process.exitCode = main();
} catch (error) {
  console.error(`url_differential: ${error.message}`);
  process.exitCode = 2;
}
