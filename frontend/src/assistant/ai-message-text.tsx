// An assistant message: text with its line breaks and spaces kept, and fenced code blocks.
// Everything is rendered as text nodes; no HTML or Markdown of the reply is ever interpreted.
import { useMemo } from "react";
import { AiCodeBlock } from "./ai-code-block";
import { parseMessageParts } from "./assistant-rules";

export interface AiMessageTextProps {
    content: string;
    runDisabled: boolean;
    onRun: (code: string) => Promise<void>;
}

export function AiMessageText(props: AiMessageTextProps) {
    const parts = useMemo(() => parseMessageParts(props.content), [props.content]);
    return (
        <div className="ai-message-text">
            {parts.map((part, index) =>
                part.kind === "text" ? (
                    <p key={index} className="ai-text-part">
                        {part.text}
                    </p>
                ) : (
                    <AiCodeBlock
                        key={index}
                        code={part.code}
                        language={part.language}
                        disabled={props.runDisabled}
                        onRun={props.onRun}
                    />
                ),
            )}
        </div>
    );
}
