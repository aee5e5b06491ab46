// Import rules of the front end: no import cycles, and feature folders stay apart. A feature
// reaches another feature only through its index.ts; shared code lives in common/, bridge/,
// preferences/ and dialogs/, which import no feature; only shell/ (the app root) imports features.
import tseslint from "typescript-eslint";
import importX from "eslint-plugin-import-x";

const FEATURES = ["connections", "terminal", "files", "status", "assistant", "backup", "settings"];
const SHARED = ["common", "bridge", "preferences", "dialogs"];

const zones = [
    // Nothing below the app root imports it.
    ...[...FEATURES, ...SHARED].map((from) => ({ target: `./src/${from}`, from: "./src/shell" })),
    // Shared code imports no feature.
    ...SHARED.flatMap((target) => FEATURES.map((from) => ({ target: `./src/${target}`, from: `./src/${from}` }))),
    // A feature sees another one only through its index.
    ...FEATURES.flatMap((target) =>
        FEATURES.filter((from) => from !== target).map((from) => ({
            target: `./src/${target}`,
            from: `./src/${from}`,
            except: ["./index.ts"],
        })),
    ),
    ...FEATURES.map((from) => ({ target: "./src/shell", from: `./src/${from}`, except: ["./index.ts"] })),
];

export default [
    {
        files: ["src/**/*.{ts,tsx}"],
        languageOptions: { parser: tseslint.parser, parserOptions: { ecmaVersion: "latest", sourceType: "module" } },
        plugins: { "import-x": importX },
        settings: { "import-x/resolver": { node: { extensions: [".ts", ".tsx", ".js"] } } },
        rules: {
            "import-x/no-cycle": ["error", { ignoreExternal: true }],
            "import-x/no-restricted-paths": ["error", { zones }],
        },
    },
];
