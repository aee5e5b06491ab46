export * from "../common/text-rules";
