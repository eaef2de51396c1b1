// Renders one demo piece to a mono 16-bit WAV: a chord progression on soft pads, a bass line,
// an arpeggio, a melody built from a repeated motif, and drums for the livelier styles. The
// piece's key, tempo, progression and motif come from its own seed, so every render is the same.
import { random } from "./plan.mjs";

export const SAMPLE_RATE = 22050;

const MAJOR = [0, 2, 4, 5, 7, 9, 11];
const MINOR = [0, 2, 3, 5, 7, 8, 10];
const PROGRESSIONS = [
  [0, 4, 5, 3], // I V vi IV
  [5, 3, 0, 4], // vi IV I V
  [0, 5, 3, 4], // I vi IV V
  [1, 4, 0, 0], // ii V I I
  [0, 3, 5, 4], // I IV vi V
];

const STYLES = {
  chill: { bpm: [72, 84], minor: 0.3, drums: "soft", swing: 0.08 },
  lofi: { bpm: [70, 82], minor: 0.4, drums: "soft", swing: 0.12 },
  ambient: { bpm: [60, 70], minor: 0.3, drums: "none", swing: 0 },
  acoustic: { bpm: [86, 100], minor: 0.2, drums: "none", swing: 0 },
  pop: { bpm: [100, 112], minor: 0.2, drums: "pop", swing: 0 },
  pentatonic: { bpm: [78, 92], minor: 0.5, drums: "soft", swing: 0, pentatonic: true },
  rap: { bpm: [86, 92], minor: 1, drums: "boombap", swing: 0.1 },
  dance: { bpm: [118, 124], minor: 0.3, drums: "four", swing: 0 },
  drive: { bpm: [96, 104], minor: 0.8, drums: "pop", swing: 0 },
};

const hz = (midi) => 440 * Math.pow(2, (midi - 69) / 12);

// One period of each wave shape, read by phase.
const TABLE_SIZE = 4096;
const TABLE_MASK = TABLE_SIZE - 1;
function table(shape) {
  const values = new Float32Array(TABLE_SIZE);
  for (let i = 0; i < TABLE_SIZE; i++) values[i] = shape((2 * Math.PI * i) / TABLE_SIZE);
  return values;
}
const TABLES = {
  sine: table(Math.sin),
  triangle: table((x) => (2 / Math.PI) * Math.asin(Math.sin(x))),
  warm: table((x) => Math.sin(x) + 0.25 * Math.sin(2 * x) + 0.1 * Math.sin(3 * x)),
};

class Track {
  constructor(seconds) {
    this.data = new Float32Array(Math.ceil(seconds * SAMPLE_RATE));
  }

  // Adds one note: a wave shape from a table, a linear attack, an exponential decay and a
  // linear release. Envelopes advance by multiplication: this runs for millions of samples.
  note(start, length, freq, { amp = 0.1, attack = 0.01, decay = 0, release = 0.1, wave = "sine", vibrato = 0 }) {
    const table = TABLES[wave] ?? TABLES.sine;
    const s0 = Math.floor(start * SAMPLE_RATE);
    const end = Math.min(this.data.length, s0 + Math.floor((length + release) * SAMPLE_RATE));
    const attackEnd = s0 + Math.max(1, Math.floor(attack * SAMPLE_RATE));
    const releaseStart = s0 + Math.floor(length * SAMPLE_RATE);
    const releaseSamples = Math.max(1, Math.floor(release * SAMPLE_RATE));
    const fall = decay > 0 ? Math.exp(-1 / (decay * SAMPLE_RATE)) : 1;
    const step = (TABLE_SIZE * freq) / SAMPLE_RATE;
    const wobble = (TABLE_SIZE * 5) / SAMPLE_RATE;
    let phase = 0;
    let wobblePhase = 0;
    let level = 1;
    for (let i = s0; i < end; i++) {
      let env = i < attackEnd ? (i - s0) / (attackEnd - s0) : (level *= fall);
      if (i > releaseStart) env *= Math.max(0, 1 - (i - releaseStart) / releaseSamples);
      if (vibrato) {
        wobblePhase += wobble;
        phase += step * (1 + vibrato * TABLES.sine[Math.floor(wobblePhase) & TABLE_MASK]);
      } else {
        phase += step;
      }
      this.data[i] += amp * env * table[Math.floor(phase) & TABLE_MASK];
    }
  }

  kick(start, amp) {
    const s0 = Math.floor(start * SAMPLE_RATE);
    let phase = 0;
    let level = 1;
    let sweep = 1;
    const fall = Math.exp(-9 / SAMPLE_RATE);
    const sweepFall = Math.exp(-30 / SAMPLE_RATE);
    for (let i = 0; i < 0.35 * SAMPLE_RATE && s0 + i < this.data.length; i++) {
      phase += (TABLE_SIZE * (45 + 70 * (sweep *= sweepFall))) / SAMPLE_RATE;
      this.data[s0 + i] += amp * (level *= fall) * TABLES.sine[Math.floor(phase) & TABLE_MASK];
    }
  }

  noise(start, length, amp, rand, bright) {
    const s0 = Math.floor(start * SAMPLE_RATE);
    let last = 0;
    let level = 1;
    const fall = Math.exp(-4 / (length * SAMPLE_RATE));
    for (let i = 0; i < length * SAMPLE_RATE && s0 + i < this.data.length; i++) {
      const white = rand() * 2 - 1;
      // A first difference brightens the noise for hats; the plain noise suits snares.
      const v = bright ? white - last : white;
      last = white;
      this.data[s0 + i] += amp * (level *= fall) * v;
    }
  }
}

function chordNotes(root, scale, degree, extra) {
  const notes = [];
  for (const step of extra ? [0, 2, 4, 6] : [0, 2, 4]) {
    const index = degree + step;
    notes.push(root + scale[index % 7] + 12 * Math.floor(index / 7));
  }
  return notes;
}

function drums(track, style, beat, start, rand) {
  const swing = (i) => (i % 2 === 1 ? STYLES[style].swing * beat : 0);
  const kind = STYLES[style].drums;
  if (kind === "none") return;
  for (let b = 0; b < 4; b++) {
    const t = start + b * beat;
    if (kind === "four" || b === 0 || (b === 2 && kind !== "boombap") || (kind === "boombap" && b === 2 && rand() < 0.5)) {
      track.kick(t, kind === "soft" ? 0.35 : 0.55);
    }
    if (kind === "boombap" && b === 3 && rand() < 0.4) track.kick(t + beat / 2, 0.45);
    if (b % 2 === 1) track.noise(t, 0.18, kind === "soft" ? 0.08 : 0.16, rand, false);
    for (let h = 0; h < 2; h++) track.noise(t + h * beat / 2 + swing(h), 0.05, kind === "soft" ? 0.03 : 0.05, rand, true);
  }
}

/** The piece as samples in [-1, 1]. */
export function renderPiece(piece) {
  const rand = random(piece.key);
  const style = STYLES[piece.style] ?? STYLES.chill;
  const bpm = style.bpm[0] + Math.floor(rand() * (style.bpm[1] - style.bpm[0] + 1));
  const beat = 60 / bpm;
  const bar = 4 * beat;
  const minor = rand() < style.minor;
  const scale = minor ? MINOR : MAJOR;
  const root = 52 + Math.floor(rand() * 8); // E3 … B3
  const progression = PROGRESSIONS[Math.floor(rand() * PROGRESSIONS.length)].map((d) => (minor ? (d + 5) % 7 : d));
  const sevenths = piece.style === "chill" || piece.style === "lofi" || piece.style === "rap";
  const bars = Math.max(2, Math.floor((piece.seconds - 2) / bar));
  const track = new Track(piece.seconds + 1);

  // A two-bar motif on scale steps, repeated with a small change every other time.
  const melodyScale = style.pentatonic || minor ? [0, 2, 4, 7, 9] : [0, 2, 4, 5, 7, 9, 11];
  const motif = [];
  let step = 2;
  for (let slot = 0; slot < 8; slot++) {
    if (rand() < 0.25) {
      motif.push(null);
      continue;
    }
    step = Math.max(0, Math.min(melodyScale.length * 2 - 1, step + Math.floor(rand() * 5) - 2));
    motif.push(step);
  }
  const melodyNote = (s) => root + 12 + melodyScale[s % melodyScale.length] + 12 * Math.floor(s / melodyScale.length);

  const short = piece.seconds < 40;
  for (let b = 0; b < bars; b++) {
    const start = 0.5 + b * bar;
    const degree = progression[b % progression.length];
    const chord = chordNotes(root, scale, degree, sevenths);
    const section = short ? 2 : b < 2 ? 0 : b < 4 ? 1 : b >= bars - 2 ? 1 : 2;
    for (const n of chord) track.note(start, bar, hz(n + 12), { amp: 0.05, attack: 0.4, release: 0.6, wave: "warm" });
    if (section >= 1) {
      track.note(start, beat * 1.5, hz(chord[0] - 12), { amp: 0.22, attack: 0.01, decay: 0.5, release: 0.1 });
      track.note(start + 2 * beat, beat * 1.5, hz(chord[rand() < 0.5 ? 0 : 2] - 12), { amp: 0.2, attack: 0.01, decay: 0.5, release: 0.1 });
      for (let e = 0; e < 8; e++) {
        const n = chord[(e * 2 + b) % chord.length] + 12;
        track.note(start + e * beat / 2, beat / 2, hz(n), { amp: 0.045, attack: 0.005, decay: 0.25, release: 0.05, wave: "triangle" });
      }
    }
    if (section === 2) {
      drums(track, piece.style, beat, start, rand);
      const variation = b % 4 >= 2 ? 1 : 0;
      for (let slot = 0; slot < 4; slot++) {
        const s = motif[(b % 2) * 4 + slot];
        if (s === null) continue;
        track.note(start + slot * beat, beat * 0.9, hz(melodyNote(s + (slot === 3 ? variation : 0))), {
          amp: 0.11, attack: 0.02, decay: 0.9, release: 0.15, wave: "triangle", vibrato: 0.004,
        });
      }
    }
  }
  return track.data;
}

/** A WAV file (mono, 16-bit) of samples, scaled so the loudest sample sits below full scale. */
export function wavBytes(samples) {
  let peak = 1e-9;
  for (const v of samples) peak = Math.max(peak, Math.abs(v));
  const scale = 0.89 / peak;
  const buffer = Buffer.alloc(44 + samples.length * 2);
  buffer.write("RIFF", 0);
  buffer.writeUInt32LE(36 + samples.length * 2, 4);
  buffer.write("WAVEfmt ", 8);
  buffer.writeUInt32LE(16, 16);
  buffer.writeUInt16LE(1, 20);
  buffer.writeUInt16LE(1, 22);
  buffer.writeUInt32LE(SAMPLE_RATE, 24);
  buffer.writeUInt32LE(SAMPLE_RATE * 2, 28);
  buffer.writeUInt16LE(2, 32);
  buffer.writeUInt16LE(16, 34);
  buffer.write("data", 36);
  buffer.writeUInt32LE(samples.length * 2, 40);
  for (let i = 0; i < samples.length; i++) buffer.writeInt16LE(Math.round(samples[i] * scale * 32767), 44 + i * 2);
  return buffer;
}
