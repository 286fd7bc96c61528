// Checks that every C++ and CMake block of a guide is cut from the file its first line names,
// word for word, so that the guide shows code that compiles and cannot drift from it.
//   node docs/check_code_blocks.mjs docs/framework.md
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const guide = process.argv[2];
if (!guide) {
  console.error("usage: check_code_blocks.mjs GUIDE.md");
  process.exit(2);
}

const text = readFileSync(guide, "utf8");
const blocks = [...text.matchAll(/^```(cpp|cmake)\n([\s\S]*?)^```$/gm)];
const faults = [];
for (const [, language, body] of blocks) {
  const line = text.slice(0, text.indexOf(body)).split("\n").length;
  const [first, ...rest] = body.split("\n");
  const named = first.match(language === "cpp" ? /^\/\/ (\S+)$/ : /^# (\S+)$/);
  if (!named) {
    faults.push(`${guide}:${line}: the block does not name its file on its first line`);
    continue;
  }
  const file = path.join(repoRoot, named[1]);
  if (!existsSync(file)) {
    faults.push(`${guide}:${line}: ${named[1]} does not exist`);
    continue;
  }
  if (!readFileSync(file, "utf8").includes(rest.join("\n"))) {
    faults.push(`${guide}:${line}: the block is not in ${named[1]} as it stands there`);
  }
}
if (blocks.length === 0) faults.push(`${guide}: no code blocks`);
for (const fault of faults) console.error(fault);
console.log(`${blocks.length - faults.length} of ${blocks.length} blocks stand in their files`);
process.exit(faults.length ? 1 : 0);
