// Builds the island network object of a map's world straight from its map.json (stdin) and writes
// it through npm's `canonicalize` (RFC 8785), the reference the C++ writer is checked against.
// Argument: the node_modules folder that holds canonicalize.
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const require = createRequire(path.resolve(process.argv[2], 'x.js'));
const canonicalize = (await import(pathToFileURL(require.resolve('canonicalize')))).default;

const world = JSON.parse(readFileSync(0, 'utf8')).world;
const terrain = world.terrain;
const nodes = {};
for (const node of world.network.nodes ?? [])
    if (!(node.id in nodes)) nodes[node.id] = [node.at[0], node.at[1], node.height];
const value = {
    lo: world.box.origin,
    size: world.box.size,
    roads: (world.network.roads ?? []).map(r => ({ n: r.name, k: r.kind, a: r.from, b: r.to, p: r.points })),
    nodes,
    coasts: terrain.coasts ?? [],
    regions: (world.regions ?? []).map(r => ({ n: r.name, b: r.biome, c: r.centre, r: r.radius })),
};
const lake = (terrain.lakes ?? [])[0];
if (lake) {
    value.lake = lake.points;
    value.lakeLevel = lake.level;
}
process.stdout.write(canonicalize(value));
