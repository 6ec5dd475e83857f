import type { BuildConfig } from './build-config';

// Replaced at build time by the parsed configuration file (see vite.config.ts).
declare const __CORVELLA_CONFIG__: BuildConfig;

export const buildConfig: Readonly<BuildConfig> = Object.freeze({ ...__CORVELLA_CONFIG__ });
