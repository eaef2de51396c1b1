// The demo catalogue as data: every piece of music we generate, the five music collection files
// and the six channel video files that list them. Everything is derived from fixed seeds, so the
// same plan (and the same files) comes out on every machine. The pieces are our own work,
// released with the project under CC BY-SA 3.0.

export const LICENSE_URL = "https://creativecommons.org/licenses/by-sa/3.0/";
export const SOURCE = "kavun";
export const ARTIST = "Kavun Demo Ensemble";
export const UPDATED_AT = "2026-12-01T00:00:00.000Z";
export const DEFAULT_MEDIA_BASE = "http://127.0.0.1:8787/media";

/** A small seeded generator (mulberry32): the same seed gives the same sequence. */
export function random(seedText) {
  let seed = 2166136261;
  for (const ch of seedText) seed = Math.imul(seed ^ ch.codePointAt(0), 16777619) >>> 0;
  return () => {
    seed = (seed + 0x6d2b79f5) >>> 0;
    let t = seed;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const pick = (rand, list) => list[Math.floor(rand() * list.length)];

// The background collection is filed by topic: 35 runs, the first 20 of ten entries and the
// other 15 of nine.
export const TOPICS = [
  "technology_internet", "greetings_introductions", "sports_fitness", "food_drinks",
  "travel_tourism", "education_learning", "health_medicine", "environment_nature",
  "business_economics", "arts_culture", "science_research", "politics_government",
  "social_issues", "family_relationships", "emotions_feelings", "work_careers",
  "hobbies_interests", "music_entertainment", "fashion_beauty", "housing_real_estate",
  "transportation", "shopping_consumer", "communication_media", "history_heritage",
  "language_linguistics", "religion_spirituality", "law_justice", "money_finance",
  "holidays_celebrations", "animals_nature", "weather_seasons", "space_astronomy",
  "philosophy_ethics", "games_recreation", "daily_life_routines",
];

const BACKGROUND_TITLES = [
  "Morning Tea", "Paper Boats", "Slow Harbour", "Lantern Walk", "Quiet Orbit", "Glass Garden",
  "River Letters", "Sunday Bicycle", "Copper Sky", "Window Rain", "Field Notes", "Low Tide",
];
const BACKGROUND_IDS = ["4017", "52311", "108820", "230194", "731", "99342", "1204561", "3310072",
  "45590", "680013", "2009", "514226"];
const ALBUMS = [
  { id: "9101", styles: ["lofi", "chill"] },
  { id: "9102", styles: ["acoustic", "ambient"] },
  { id: "9103", styles: ["pop", "lofi"] },
];

/** A piece of music: what synth.mjs renders, and where its file goes. */
function backgroundPieces() {
  const rand = random("background");
  return BACKGROUND_TITLES.map((title, i) => {
    const album = ALBUMS[i % ALBUMS.length];
    return {
      key: `bg-${BACKGROUND_IDS[i]}`,
      id: BACKGROUND_IDS[i],
      title,
      albumId: album.id,
      style: album.styles[i % 2],
      seconds: 84 + Math.floor(rand() * 49),
      // One piece was never given a cover, so the collection carries a null cover too.
      hasCover: i !== 7,
    };
  });
}

const SHORT_TITLES = [
  "Neon Kite", "Mây Chiều", "Street Lights", "Gió Sớm", "Pocket Radio", "Đêm Hạ", "Loop Theory",
  "Phố Nhỏ", "Soft Static", "Bước Nhẹ", "Ink and Bass", "Mưa Ngâu", "Rooftop", "Sóng Biếc",
  "Late Bus", "Hoa Giấy", "Cardboard Drums", "Trăng Non", "Tape Echo", "Chiều Xanh",
];
const CAPTIONS_VI = ["Nghe là nhớ 🎧", "Chill cuối tuần ✨", "Nhạc nhẹ cho buổi tối 🌙", "Lên nhạc nào 🔥",
  "Giai điệu tự sáng tác 🎹", "Một chút bình yên 🍃"];
const CAPTIONS_EN = ["Made from scratch 🎛️", "Late night loop 🌃", "Sunday groove ☀️", "Beat tape #", "Tiny synth jam 🎹",
  "Warm pads only ☁️"];

// The six short-video channels, in feed order. Three of them share their items (and sounds)
// with a music collection under the same ids; the other three stand alone.
export const VIDEO_CHANNELS = [
  { slug: "kavun-en-chill", name: "Kavun En Chill", fileName: "Kavun • En Chill clips", items: 6, allCovers: true, style: "chill", pairs: "nhac-en-chill" },
  { slug: "kavun-city-pop", name: "Kavun City Pop", fileName: "Kavun • City Pop clips", items: 4, allCovers: false, style: "pop" },
  { slug: "kavun-viet-melody", name: "Kavun Viet Melody", fileName: "Kavun • Viet Melody clips", items: 6, allCovers: true, style: "pentatonic", pairs: "nhacviet-tiktok" },
  { slug: "kavun-rap-lab", name: "Kavun Rap Lab", fileName: "Kavun • Rap Lab clips", items: 5, allCovers: false, style: "rap", pairs: "rap-tiktok" },
  { slug: "kavun-lofi-room", name: "Kavun Lofi Room", fileName: "Kavun • Lofi Room clips", items: 4, allCovers: true, style: "lofi" },
  { slug: "kavun-night-drive", name: "Kavun Night Drive", fileName: "Kavun • Night Drive clips", items: 3, allCovers: false, style: "drive" },
];

export const SHORT_COLLECTIONS = [
  { slug: "nhac-en-chill", channelName: "Nhạc En Chill", channel: "kavun-en-chill" },
  { slug: "nhac-soi-dong", channelName: "Nhạc Sôi Động", entries: 8, style: "dance" },
  { slug: "nhacviet-tiktok", channelName: "Nhạc Việt TikTok", channel: "kavun-viet-melody" },
  { slug: "rap-tiktok", channelName: "Rap TikTok", channel: "kavun-rap-lab" },
];

/** 19-digit ids, ascending within a group, unique across the catalogue. */
function shortId(group, index) {
  return (7390000000000000000n + BigInt(group) * 1000000000000n + BigInt(index) * 7919000013n).toString();
}

/** A short piece (a sound of a short video): recognised pieces carry a title. */
function shortPiece(group, index, style, rand) {
  const id = shortId(group, index);
  const recognized = rand() < 0.6;
  return {
    key: `short-${id}`,
    id,
    title: recognized ? pick(rand, SHORT_TITLES) : "",
    style,
    seconds: 16,
  };
}

export function buildPlan(mediaBase = DEFAULT_MEDIA_BASE) {
  const base = mediaBase.replace(/\/+$/, "");
  const background = backgroundPieces();
  const pieces = [...background];
  const files = { music: {}, channels: {} };
  const links = []; // { path, piece } : the media file a URL names, made from a piece
  const covers = []; // { path, seed, width, height }
  const videos = []; // { path, piece, poster }

  // Background collection.
  const tracks = [];
  TOPICS.forEach((topic, t) => {
    const run = t < 20 ? 10 : 9;
    for (let k = 0; k < run; k++) {
      const piece = background[(t * 7 + k) % background.length];
      const audioPath = `vocab-audio/${topic}/${piece.id}.mp3`;
      links.push({ path: audioPath, piece });
      tracks.push({
        id: piece.id,
        title: piece.title,
        artist: ARTIST,
        audioUrl: `${base}/${audioPath}`,
        coverUrl: piece.hasCover
          ? `${base}/covers/albums/${piece.albumId}.jpg?type=album&id=${piece.albumId}&width=300&trackid=${piece.id}`
          : null,
        durationSec: piece.seconds,
        source: SOURCE,
        licenseUrl: LICENSE_URL,
        topicSlug: topic,
      });
    }
  });
  for (const album of ALBUMS) covers.push({ path: `covers/albums/${album.id}.jpg`, seed: `album-${album.id}`, width: 300, height: 300 });
  files.music["background-music"] = {
    channelSlug: "background-music",
    channelName: "Background Music",
    category: "system",
    totalTracks: tracks.length,
    tracks,
  };

  // Channels first: three collections take their channel's pieces under the same ids.
  const channelPieces = {};
  VIDEO_CHANNELS.forEach((channel, c) => {
    const rand = random(`channel-${channel.slug}`);
    const list = [];
    const items = [];
    for (let i = 0; i < channel.items; i++) {
      const piece = shortPiece(c + 1, i, channel.style, rand);
      list.push(piece);
      const hasCover = channel.allCovers || i % 3 !== 1;
      const coverPath = `images/${piece.id}/public`;
      const poster = hasCover ? coverPath : `posters/${piece.id}.jpg`;
      covers.push({ path: poster, seed: `cover-${piece.id}`, width: 360, height: 640, scratch: !hasCover });
      const videoPath = `tiktok/${channel.slug}/${piece.id}.mp4`;
      videos.push({ path: videoPath, piece, poster });
      const captions = rand() < 0.5 ? CAPTIONS_VI : CAPTIONS_EN;
      const item = {
        id: piece.id,
        coverUrl: hasCover ? `${base}/${coverPath}` : null,
        videoUrl: `${base}/${videoPath}`,
        hasVideo: true,
        caption: pick(rand, captions) + (piece.title ? ` — ${piece.title}` : ""),
      };
      if (!hasCover) item.coverError = "No cover image was stored for this clip";
      items.push(item);
    }
    channelPieces[channel.slug] = list;
    pieces.push(...list);
    files.channels[channel.slug] = {
      slug: channel.slug,
      name: channel.fileName,
      category: "music",
      updatedAt: UPDATED_AT,
      total: items.length,
      complete: items.filter((item) => item.coverUrl !== null).length,
      items,
    };
  });

  SHORT_COLLECTIONS.forEach((collection, n) => {
    let list = channelPieces[collection.channel];
    if (!list) {
      const rand = random(`collection-${collection.slug}`);
      list = [];
      for (let i = 0; i < collection.entries; i++) list.push(shortPiece(10 + n, i, collection.style, rand));
      pieces.push(...list);
    }
    const coverOf = collection.channel
      ? Object.fromEntries(files.channels[collection.channel].items.map((item) => [item.id, item.coverUrl]))
      : null;
    const entries = list.map((piece, i) => {
      const audioPath = `tiktok-audio/${collection.slug}/${piece.id}.mp3`;
      links.push({ path: audioPath, piece });
      let coverUrl = coverOf ? coverOf[piece.id] : null;
      if (!coverOf && i % 4 !== 3) {
        coverUrl = `${base}/images/${piece.id}/public`;
        covers.push({ path: `images/${piece.id}/public`, seed: `cover-${piece.id}`, width: 360, height: 640 });
      }
      const recognized = piece.title !== "";
      return {
        id: piece.id,
        title: piece.title,
        artist: recognized ? ARTIST : "",
        audioUrl: `${base}/${audioPath}`,
        coverUrl,
        durationSec: 0,
        source: SOURCE,
        auddChecked: true,
        auddResult: recognized ? "recognized" : "no_match",
      };
    });
    files.music[collection.slug] = {
      channelSlug: collection.slug,
      channelName: collection.channelName,
      category: "system",
      totalTracks: entries.length,
      tracks: entries,
      auddRecognized: entries.filter((e) => e.auddResult === "recognized").length,
      auddChecked: entries.length,
    };
  });

  return { pieces, files, links, covers, videos };
}
