// The service addresses of a build, from its VITE_* settings: the local services' address unless
// a setting names another. The page's settings read them, and the build writes them into
// service-addresses.json for the desktop host, which starts the local services itself when an
// address is local and nothing listens there.

/** Where kavun-services listens by default (and where its socket unit listens). */
export const LOCAL_SERVICES_ADDRESS = "http://127.0.0.1:8787";

export type ServiceAddresses = { music: string; community: string };

function withoutTrailingSlash(address: string): string {
  return address.replace(/\/+$/, "");
}

/** The settings that name the addresses (import.meta.env in the page, the resolved env in the build). */
export type ServiceSettings = { VITE_MUSIC_API_BASE?: string; VITE_COMMUNITY_API_BASE?: string };

export function serviceAddresses(env: ServiceSettings): ServiceAddresses {
  return {
    music: withoutTrailingSlash(env.VITE_MUSIC_API_BASE ?? LOCAL_SERVICES_ADDRESS),
    community: withoutTrailingSlash(env.VITE_COMMUNITY_API_BASE ?? LOCAL_SERVICES_ADDRESS),
  };
}
