// Band grouping and bar geometry of the spectrum strip: pure arithmetic over the analyser's
// frequency bins, kept apart from the canvas so it can be checked with tables.

export interface Band {
  centre: number;
  low: number;
  high: number;
}

const A4 = 440;

/**
 * One band per step of the equal-tempered scale (A4 = 440 Hz) whose centre lies in
 * [minFreq, maxFreq]; each band reaches half a step either side of its centre.
 */
export function semitoneBands(minFreq: number, maxFreq: number, bandsPerOctave: number): Band[] {
  const first = Math.ceil(bandsPerOctave * Math.log2(minFreq / A4) - 1e-9);
  const last = Math.floor(bandsPerOctave * Math.log2(maxFreq / A4) + 1e-9);
  const halfStep = 2 ** (1 / (2 * bandsPerOctave));
  const bands: Band[] = [];
  for (let n = first; n <= last; n++) {
    const centre = A4 * 2 ** (n / bandsPerOctave);
    bands.push({ centre, low: centre / halfStep, high: centre * halfStep });
  }
  return bands;
}

/**
 * A band's level 0..1 from byte magnitudes (0..255, already scaled to the decibel range): the
 * loudest bin inside the band, or, for a band narrower than one bin (the low notes), the value
 * interpolated at its centre.
 */
export function bandLevel(bins: ArrayLike<number>, band: Band, binHz: number): number {
  const at = (index: number) => (index >= 0 && index < bins.length ? bins[index] : 0);
  const first = Math.ceil(band.low / binHz);
  const last = Math.floor(band.high / binHz);
  let value: number;
  if (first <= last) {
    value = 0;
    for (let i = first; i <= last; i++) value = Math.max(value, at(i));
  } else {
    const position = band.centre / binHz;
    const below = Math.floor(position);
    value = at(below) + (at(below + 1) - at(below)) * (position - below);
  }
  return value / 255;
}

export interface BarGeometry {
  /** Width of one band's slot, of a bar inside it, and the bar's offset from the slot's start. */
  slot: number;
  barWidth: number;
  offset: number;
  /** Height of the bars' area and of the mirrored area below it. */
  barsHeight: number;
  reflexHeight: number;
}

export function barGeometry(width: number, height: number, bandCount: number, barSpace: number, reflexRatio: number): BarGeometry {
  const slot = bandCount > 0 ? width / bandCount : 0;
  const barWidth = slot * (1 - barSpace);
  const reflexHeight = height * reflexRatio;
  return { slot, barWidth, offset: (slot - barWidth) / 2, barsHeight: height - reflexHeight, reflexHeight };
}
