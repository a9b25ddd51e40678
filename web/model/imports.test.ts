import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';

// The design model's modules import one another one way: a module never reaches itself again
// through its own imports (type-only imports and re-exports count as imports).

const folder = resolve(process.cwd(), 'web/model');

/** Each module of the folder (tests left out) with the modules of the folder it imports. */
function importGraph(): Map<string, string[]> {
  const modules = readdirSync(folder).filter((name) => /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name));
  const graph = new Map<string, string[]>();
  for (const name of modules) {
    const source = readFileSync(resolve(folder, name), 'utf8');
    const targets = [...source.matchAll(/\bfrom\s+'\.\/([\w.-]+)'/g)].map((match) => match[1].replace(/\.tsx?$/, ''));
    graph.set(name.replace(/\.tsx?$/, ''), [...new Set(targets)]);
  }
  return graph;
}

/** The first circle found, as the modules along it; none when the imports run one way. */
function firstCircle(graph: Map<string, string[]>): string[] | null {
  const state = new Map<string, 'open' | 'done'>();
  const path: string[] = [];
  const visit = (module: string): string[] | null => {
    if (state.get(module) === 'done') return null;
    if (state.get(module) === 'open') return [...path.slice(path.indexOf(module)), module];
    state.set(module, 'open');
    path.push(module);
    for (const target of graph.get(module) ?? []) {
      const circle = visit(target);
      if (circle) return circle;
    }
    path.pop();
    state.set(module, 'done');
    return null;
  };
  for (const module of graph.keys()) {
    const circle = visit(module);
    if (circle) return circle;
  }
  return null;
}

describe('design model imports', () => {
  it('finds a circle where there is one', () => {
    const graph = new Map([
      ['a', ['b']],
      ['b', ['c']],
      ['c', ['a']],
      ['d', ['a']],
    ]);
    expect(firstCircle(graph)).toEqual(['a', 'b', 'c', 'a']);
    expect(firstCircle(new Map([['a', ['b']], ['b', []]]))).toBeNull();
  });

  it('run one way', () => {
    const graph = importGraph();
    expect(graph.get('parameters')).toContain('markings');
    expect(firstCircle(graph)).toBeNull();
  });
});
