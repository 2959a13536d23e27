// Writes the JSON value read from stdin through npm's `canonicalize` (RFC 8785), the reference the
// C++ canonical writer is checked against. Argument: the node_modules folder that holds canonicalize.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const require = createRequire(path.resolve(process.argv[2], 'x.js'));
const canonicalize = (await import(pathToFileURL(require.resolve('canonicalize')))).default;

process.stdout.write(canonicalize(JSON.parse(readFileSync(0, 'utf8'))));
