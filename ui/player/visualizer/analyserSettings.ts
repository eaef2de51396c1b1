// How the spectrum strip is set: one combined display of one-twelfth octave bands, centred on
// the equal-tempered semitones, drawn over the card without background, scales or peak marks.

export interface SpectrumSettings {
  fftSize: number;
  smoothing: number;
  minDecibels: number;
  maxDecibels: number;
  minFreq: number;
  maxFreq: number;
  frequencyScale: "log";
  /** Bands per octave, each centred on a semitone of A4 = 440 Hz equal temperament. */
  bandsPerOctave: 12;
  channelLayout: "single";
  /** Gap between bars as a fraction of a band's width. */
  barSpace: number;
  /** Lowest fraction of the height that mirrors the bars, and the mirror's opacity. */
  reflexRatio: number;
  reflexAlpha: number;
  overlay: true;
  showBgColor: false;
  showScale: false;
  showPeaks: false;
  fillAlpha: number;
  lineWidth: number;
}

export const SPECTRUM_SETTINGS: Readonly<SpectrumSettings> = Object.freeze({
  fftSize: 8192,
  smoothing: 0.6,
  minDecibels: -85,
  maxDecibels: -20,
  minFreq: 30,
  maxFreq: 16000,
  frequencyScale: "log",
  bandsPerOctave: 12,
  channelLayout: "single",
  barSpace: 0.35,
  reflexRatio: 0.35,
  reflexAlpha: 0.15,
  overlay: true,
  showBgColor: false,
  showScale: false,
  showPeaks: false,
  fillAlpha: 1,
  lineWidth: 0,
});
