import { describe, expect, it } from "vitest";
import { base64OfBytes, componentEncode, formEncode, formQuery } from "../../api/encoding";

describe("component encoding", () => {
  it.each([
    ["a b&c", "a%20b%26c"],
    ["-_.!~*'()", "-_.!~*'()"],
    ["a/b#c", "a%2Fb%23c"],
    ["Nhạc", "Nh%E1%BA%A1c"],
    ["k1,k2", "k1%2Ck2"],
  ])("%s → %s", (input, expected) => expect(componentEncode(input)).toBe(expected));
});

describe("form encoding", () => {
  it.each([
    ["a b", "a+b"],
    ["*-._", "*-._"],
    ["!~'()", "%21%7E%27%28%29"],
    ["k1,k2", "k1%2Ck2"],
    ["user@x.com", "user%40x.com"],
    ["é", "%C3%A9"],
  ])("%s → %s", (input, expected) => expect(formEncode(input)).toBe(expected));

  it("joins pairs", () => {
    expect(formQuery([["ids", "k1,k2"], ["userId", "u 1"]])).toBe("ids=k1%2Ck2&userId=u+1");
  });
});

describe("base64", () => {
  it.each([
    [[], ""],
    [[0x66], "Zg=="],
    [[0x66, 0x6f], "Zm8="],
    [[0x66, 0x6f, 0x6f], "Zm9v"],
    [[0xff, 0xfe, 0x00], "//4A"],
  ])("%j → %s", (bytes, expected) => expect(base64OfBytes(new Uint8Array(bytes))).toBe(expected));

  it("encodes large inputs in chunks", () => {
    const bytes = new Uint8Array(200_000).map((_, i) => i % 256);
    expect(base64OfBytes(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});
