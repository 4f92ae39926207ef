// Parses the urltestdata.json inputs with `new URL` in a loop and prints "<urls per second>".
// Usage: node url_parse_bench.mjs <urltestdata.json> <seconds>
import { readFileSync } from 'node:fs';

const cases = JSON.parse(readFileSync(process.argv[2], 'utf8'))
  .filter((c) => typeof c === 'object')
  .map((c) => [c.input, c.base ?? undefined]);
const seconds = Number(process.argv[3] ?? 2);

function round() {
  let ok = 0;
  for (const [input, base] of cases) {
    try {
      if (new URL(input, base).href.length > 0) ok++;
    } catch {
      // a failure counts as a parse, as on the C++ side
    }
  }
  return ok;
}

for (let i = 0; i < 20; i++) round();  // warm up the JIT
let parsed = 0;
const start = process.hrtime.bigint();
let elapsed = 0;
while (elapsed < seconds) {
  round();
  parsed += cases.length;
  elapsed = Number(process.hrtime.bigint() - start) / 1e9;
}
console.log(Math.round(parsed / elapsed));
