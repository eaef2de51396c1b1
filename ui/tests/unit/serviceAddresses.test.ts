// The service addresses of a build: the local services' address unless a setting names another,
// without a trailing slash; the page and the desktop host's address file read the same rule.
import { describe, expect, it } from "vitest";

import { LOCAL_SERVICES_ADDRESS, serviceAddresses, type ServiceSettings } from "../../shared/serviceAddresses";

describe("serviceAddresses", () => {
  it.each<[string, ServiceSettings, { music: string; community: string }]>([
    ["no settings: the local services", {}, { music: LOCAL_SERVICES_ADDRESS, community: LOCAL_SERVICES_ADDRESS }],
    [
      "remote addresses, trailing slashes dropped",
      { VITE_MUSIC_API_BASE: "https://music.kavun.app/", VITE_COMMUNITY_API_BASE: "https://api.kavun.app//" },
      { music: "https://music.kavun.app", community: "https://api.kavun.app" },
    ],
    [
      "one named, the other local",
      { VITE_COMMUNITY_API_BASE: "http://127.0.0.1:9000" },
      { music: LOCAL_SERVICES_ADDRESS, community: "http://127.0.0.1:9000" },
    ],
    ["an empty setting stays empty", { VITE_MUSIC_API_BASE: "" }, { music: "", community: LOCAL_SERVICES_ADDRESS }],
  ])("%s", (_name, env, expected) => {
    expect(serviceAddresses(env)).toEqual(expected);
  });
});
